// Handing the placement to the desktop. The origin reaches the desktop
// through WIN.INI: the keys are written first, then the wallpaper is set,
// which draws it at the origin WIN.INI then holds. When WIN.INI is not to
// keep the result, its old origin is written back afterwards.

#include "mainwindow.h"

#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/screen.h"
#include "platform/desktopwallpaper.h"
#include "previewmath.h"
#include "settings/desktopkeys.h"

void MainWindow::ApplyOrigin()
{
    // Both axes come from the bitmap's place, a centred one too.
    const Screen& screen = TheScreen();
    OriginX = OriginFromPosition(BmpPicture.left(), PreviewScale, screen.twipsPerPixelX());
    OriginY = OriginFromPosition(BmpPicture.top(), PreviewScale, screen.twipsPerPixelY());
    WriteAppliedOrigin(*this);
    if (SetDesktopWallpaper() == 0)
        MsgBox(QStringLiteral("デスクトップの表示に失敗しました。"), MB_OK);
    if (UpdateWinIni == 0)
        RestoreSavedOrigin(*this);
}

void MainWindow::CentreAndApply()
{
    BmpPicture.setLeft((Back_Screen.scaleWidth() - BmpPicture.width()) / 2);
    BmpPicture.setTop((Back_Screen.scaleHeight() - BmpPicture.height()) / 2);
    OriginX = 0;
    OriginY = 0;
    WriteCentredOrigin(*this);
    if (SetDesktopWallpaper() == 0)
        MsgBox(QStringLiteral("デスクトップの再表示に失敗しました。"), MB_ICONINFORMATION);
    // "  X= " and Str's own leading space: two spaces before a digit.
    const QChar lf(10);
    Label2.setCaption(QStringLiteral("Kelvo") + lf + QStringLiteral("  X= ") + Str(qint64(OriginX)) + lf +
                      QStringLiteral("  Y= ") + Str(qint64(OriginY)));
    if (UpdateWinIni == 0)
        RestoreSavedOrigin(*this);
}

int MainWindow::SetDesktopWallpaper()
{
    return SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, WallPaperFile, unsigned(UpdateWinIni));
}
