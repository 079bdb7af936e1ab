#include "mainwindowstate.h"

// Check marks as the window design sets them: both "reflect in Win.ini"
// items and the two icon options on, "use 3D dialogs" off.
MainWindowState::MainWindowState()
    : mnuEditItem({MenuItem(), MenuItem(), MenuItem(), MenuItem(), MenuItem({}, true), MenuItem(), MenuItem()}),
      mnuIconItem({MenuItem({}, true), MenuItem({}, true), MenuItem({}, true)})
{
}
