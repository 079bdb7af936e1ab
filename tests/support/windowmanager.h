#pragma once
// What the window manager and the X server say about the program's windows,
// read on a connection of the test's own, never through Qt: which window
// manager runs, a window's frame on the screen, its transient owner, its
// _NET_WM_STATE, and the stacking order the manager keeps.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// True when a window manager names itself on the root window.
[[nodiscard]] bool windowManagerRuns();

// The X window of a top-level widget (created if it was not yet).
[[nodiscard]] unsigned long xWindow(QWidget* window);

// The window's frame as the server has it, in root pixels: the client's place
// widened by the _NET_FRAME_EXTENTS the manager has set (none without one).
[[nodiscard]] QRect frameOnScreen(QWidget* window);

// The frame the manager has said it puts around the window
// (_NET_FRAME_EXTENTS); none without a manager.
[[nodiscard]] QMargins frameExtents(QWidget* window);

// The window WM_TRANSIENT_FOR names, 0 for none.
[[nodiscard]] unsigned long transientFor(QWidget* window);

// The atom names of the window's _NET_WM_STATE.
[[nodiscard]] QStringList netWmState(QWidget* window);

// The managed windows bottom to top (_NET_CLIENT_LIST_STACKING).
[[nodiscard]] QList<unsigned long> stackingOrder();

// Asks the manager to activate `window` and raise it, as a click on it or on
// its taskbar entry would (_NET_ACTIVE_WINDOW, source: a pager).
void requestActivation(QWidget* window);

// The window that has the keyboard focus.
[[nodiscard]] unsigned long focusedWindow();

// Waits (processing events) until `done` holds or about five seconds pass.
template <class Done> bool waitFor(Done done);

#include <QCoreApplication>
#include <QTest>

template <class Done> bool waitFor(Done done)
{
    for (int i = 0; i < 250; ++i) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}
