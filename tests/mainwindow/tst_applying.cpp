// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Applying the placement: what each way of applying writes, in which order
// around setting the desktop, what the desktop then shows, and the messages
// when a step fails.

#include "forms/application.h"
#include "forms/screen.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <sys/stat.h>

namespace {

// Both colours carry an alpha of FF because QImage::pixel() returns it for opaque pixels, and the
// comparisons cover all 32 bits.
constexpr QRgb bitmapColour = 0xFF3060C0;
constexpr QRgb desktopColour = 0xFF008080;

// Every profile write, marked with how many times the desktop had been set
// when it was made.
class WriteLog : public ProfileWriteObserver {
public:
    // Observing starts with construction, so a log made after load() holds none of the writes
    // load() may make. The destructor takes the observer away again, also when a failing QCOMPARE
    // returns early from the test.
    explicit WriteLog(const RecordingDesktop& desktop) : desktop_(desktop) { setProfileWriteObserver(this); }
    ~WriteLog() override { setProfileWriteObserver(nullptr); }
    void written(const ProfileWrite& w) override
    {
        // The count is read at the moment of the write: 0 means before the desktop was set, 1
        // after. The three strings go in through one arg() call, so a percent sign in a path or
        // value is not taken for a placeholder.
        lines << QStringLiteral("%1 %2:%3=%4")
                     .arg(desktop_.shown.size())
                     .arg(w.fileName, profileText(w.key), profileText(w.value));
    }
    QStringList lines;

private:
    // Held by reference and read at each write, so the desktop has to outlive the log.
    const RecordingDesktop& desktop_;
};

// Joins the boxes in the order shown, as "text (style)" with a bar between them. No box at all
// gives an empty string.
QString boxTexts(const RecordingMessageBoxes& boxes)
{
    QStringList texts;
    for (const MessageBoxRecord& box : boxes.shown)
        texts << QStringLiteral("%1 (%2)").arg(box.text).arg(box.style);
    return texts.join(QLatin1Char('|'));
}

// One box without a reason gives the same empty string as no box, and two give "|". The result
// therefore tells something only together with boxTexts().
QString boxReasons(const RecordingMessageBoxes& boxes)
{
    QStringList reasons;
    for (const MessageBoxRecord& box : boxes.shown)
        reasons << box.reason;
    return reasons.join(QLatin1Char('|'));
}

}  // namespace

// QObject has to stay the first base class, as moc requires. Qt Test runs init() and cleanup()
// around each data row, so each row starts with a newly set up window and recorders.
class Applying : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeOrder_data();
    void writeOrder();
    void desktopShowsTheNewOrigin_data();
    void desktopShowsTheNewOrigin();
    void centredBitmapIsAppliedAtItsOffset();
    void labelAfterApplying_data();
    void labelAfterApplying();
    void routes_data();
    void routes();
    void failures_data();
    void failures();
    void aDesktopWhoseServiceIsGoneSaysWhy();
};

void Applying::init()
{
    setUpWindow();
}

void Applying::cleanup()
{
    tearDownWindow();
}

void Applying::writeOrder_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<int>("updateWinIni");
    QTest::addColumn<QStringList>("writes");  // "<times the desktop was set> file:key=value"
    // The rows carry the placeholder where the bitmap's path belongs; writeOrder() fills it in,
    // since this function runs before init().
    const QString pic = QStringLiteral("%1");
    QTest::newRow("apply, kept in WIN.INI")
        << false << 1 << QStringList{"0 Dorun.ini:WallPaperOriginX=37",  "0 WIN.INI:WallPaperOriginX=37",
                                     "0 Dorun.ini:WallPaperOriginY=-12", "0 WIN.INI:WallPaperOriginY=-12",
                                     "0 Dorun.ini:WallPaper=" + pic,     "1 WIN.INI:Wallpaper=" + pic};
    // Instead of the Wallpaper entry, WIN.INI gets its old origin back after the desktop was set,
    // Y before X. The values equal the applied ones because the bitmap was not moved after
    // loading.
    QTest::newRow("apply, WIN.INI restored")
        << false << 0 << QStringList{"0 Dorun.ini:WallPaperOriginX=37",  "0 WIN.INI:WallPaperOriginX=37",
                                     "0 Dorun.ini:WallPaperOriginY=-12", "0 WIN.INI:WallPaperOriginY=-12",
                                     "0 Dorun.ini:WallPaper=" + pic,     "1 WIN.INI:WallPaperOriginY=-12",
                                     "1 WIN.INI:WallPaperOriginX=37"};
    // Centring writes X to Dorun.ini first but Y to WIN.INI first, and makes no WallPaper entry in
    // Dorun.ini. The order of the list is part of what is checked.
    QTest::newRow("centre, kept in WIN.INI")
        << true << 1
        << QStringList{"0 Dorun.ini:WallPaperOriginX=0", "0 WIN.INI:WallPaperOriginX=0", "0 WIN.INI:WallPaperOriginY=0",
                       "0 Dorun.ini:WallPaperOriginY=0", "1 WIN.INI:Wallpaper=" + pic};
    // Here the restored values differ from the applied ones: both files get 0 and 0 first, then
    // WIN.INI alone returns to -12 and 37.
    QTest::newRow("centre, WIN.INI restored")
        << true << 0 << QStringList{"0 Dorun.ini:WallPaperOriginX=0", "0 WIN.INI:WallPaperOriginX=0",
                                    "0 WIN.INI:WallPaperOriginY=0",   "0 Dorun.ini:WallPaperOriginY=0",
                                    "1 WIN.INI:WallPaperOriginY=-12", "1 WIN.INI:WallPaperOriginX=37"};
}

void Applying::writeOrder()
{
    QFETCH(bool, centre);
    QFETCH(int, updateWinIni);
    QFETCH(QStringList, writes);
    load(37, -12);
    w->UpdateWinIni = updateWinIni;
    // Made after load() and after the option is set, so that the list begins with the first write
    // of the applying itself.
    const WriteLog log(*desktop);
    centre ? w->CentreAndApply() : w->ApplyOrigin();
    // Lines without the placeholder come back from arg() unchanged, so the whole list can go
    // through the same call.
    for (QString& line : writes)
        line = line.arg(bitmap);
    // Comparing the whole list also catches a write too many, not just a missing or misplaced one.
    QCOMPARE(log.lines, writes);
    QCOMPARE(desktop->shown.size(), 1);
    QVERIFY(boxes->shown.isEmpty());
    // WIN.INI ends with the origin it is to keep; the private file with the one applied.
    const QString expectedX = updateWinIni == 1 ? (centre ? "0" : "37") : "37";
    // The section is spelt "desktop" here and "Desktop" in the other tests, so this lookup also
    // relies on section names matching whatever their case.
    QString value;
    (void)GetProfileString(QStringLiteral("desktop"), QStringLiteral("WallPaperOriginX"), {}, value, 255);
    QCOMPARE(bufferText(value), expectedX);
    (void)GetPrivateProfileString(QStringLiteral("Kelvo"), QStringLiteral("WallPaperOriginX"), {}, value, 255,
                                  QStringLiteral("Dorun.ini"));
    // After centring with UpdateWinIni at 0 the two files disagree on purpose: Dorun.ini holds 0
    // while WIN.INI is back at 37.
    QCOMPARE(bufferText(value), QString(centre ? "0" : "37"));
}

void Applying::desktopShowsTheNewOrigin_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<int>("updateWinIni");
    QTest::newRow("apply, kept") << false << 1;
    QTest::newRow("apply, restored") << false << 0;
    QTest::newRow("centre, kept") << true << 1;
    QTest::newRow("centre, restored") << true << 0;
}

// The desktop is drawn while WIN.INI holds the new origin, whatever is
// written back afterwards.
void Applying::desktopShowsTheNewOrigin()
{
    QFETCH(bool, centre);
    QFETCH(int, updateWinIni);
    load(37, 12);
    w->UpdateWinIni = updateWinIni;
    centre ? w->CentreAndApply() : w->ApplyOrigin();
    QCOMPARE(desktop->shown.size(), 1);
    const QImage shown = desktop->shown.at(0);
    // Centring a 320 x 240 bitmap on a 640 x 480 desktop leaves (640 - 320) / 2 = 160 at the left
    // and (480 - 240) / 2 = 120 at the top.
    const QPoint corner = centre ? QPoint(160, 120) : QPoint(37, 12);
    // Four probes pin the position to the pixel: the first and last pixel of the bitmap, and the
    // pixels diagonally just outside those corners. For an origin of 37,12 they are 37,12 and
    // 356,251 inside, 36,11 and 357,252 outside. A shift by one pixel in either direction makes at
    // least one of them fail.
    QCOMPARE(shown.pixel(corner), bitmapColour);
    QCOMPARE(shown.pixel(corner + QPoint(319, 239)), bitmapColour);
    QCOMPARE(shown.pixel(corner - QPoint(1, 1)), desktopColour);
    QCOMPARE(shown.pixel(corner + QPoint(320, 240)), desktopColour);
}

// Shown centred because WIN.INI had no origin, the bitmap is applied at the
// offset where it stands, and a bitmap dragged off to the left gets a
// negative origin.
void Applying::centredBitmapIsAppliedAtItsOffset()
{
    // An origin of 0,0 stands for centred, not for the top left corner; the next check finds the
    // bitmap at 160,120.
    load(0, 0);
    w->ApplyOrigin();
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(160, 120));
    // The default of 7 matches no expected value, so a missing entry cannot pass for a written
    // one.
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), 7), 160);
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginY"), 7), 120);

    // Moving the picture itself stands in for a drag: ApplyOrigin() takes the origin from where
    // the bitmap is. A quarter of its 320 pixels gives -80.
    w->BmpPicture.setLeft(-w->BmpPicture.width() / 4);
    w->ApplyOrigin();
    QCOMPARE(w->OriginX, -80);
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), 7), -80);
    QCOMPARE(GetPrivateProfileInt(QStringLiteral("Kelvo"), QStringLiteral("WallPaperOriginX"), 7,
                                  QStringLiteral("Dorun.ini")),
             -80);
}

void Applying::labelAfterApplying_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("one axis centred") << QPoint(0, 40);
    // Applying leaves "    X=-5"; centring shows 0 whatever stood there.
    QTest::newRow("negative origin") << QPoint(-5, -12);
}

// Applying leaves the label alone; centring rewrites it with two spaces
// between each equals sign and its 0.
void Applying::labelAfterApplying()
{
    QFETCH(QPoint, origin);
    load(origin.x(), origin.y());
    // Taken from the label as load() left it, so the check after ApplyOrigin() does not depend on
    // how that caption is formatted.
    const QString placed = w->Label2.caption();
    w->ApplyOrigin();
    QCOMPARE(w->Label2.caption(), placed);
    w->CentreAndApply();
    QCOMPARE(w->Label2.caption(), QStringLiteral("Kelvo\n  X=  0\n  Y=  0"));
    // The bitmap on the form has to move as well as the label: half of the space left over on each
    // axis, whatever origin was loaded.
    QCOMPARE(w->BmpPicture.left(), (w->Back_Screen.scaleWidth() - w->BmpPicture.width()) / 2);
    QCOMPARE(w->BmpPicture.top(), (w->Back_Screen.scaleHeight() - w->BmpPicture.height()) / 2);
}

void Applying::routes_data()
{
    // The route is a plain string that routes() takes apart. A string it does not recognise ends
    // up in its last branch, the right button, so a new kind of route needs a branch of its own
    // there.
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("centres");
    QTest::newRow("Ok Position") << "OK_Button" << false;
    QTest::newRow("Options, set") << "mnuEditItem 0" << false;
    QTest::newRow("Ctrl+P") << "Ctrl+P" << false;
    QTest::newRow("Options, set to centre") << "mnuEditItem 1" << true;
    QTest::newRow("right button on the bitmap") << "right" << true;
}

void Applying::routes()
{
    QFETCH(QString, route);
    QFETCH(bool, centres);
    load(37, 12);
    // The input below goes to real widgets and windows, so the form has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(w->KELVOIN.hWnd()));
    QWindow* window = w->KELVOIN.hWnd()->windowHandle();
    if (route == QLatin1String("OK_Button")) {
        QTest::mouseClick(w->OK_Button.widget(), Qt::LeftButton);
    } else if (route.startsWith(QLatin1String("mnuEditItem"))) {
        // The last character of the route is the index of the menu item: "mnuEditItem 1" clicks
        // item 1.
        w->mnuEditItem(route.back().digitValue()).click();
    } else if (route == QLatin1String("Ctrl+P")) {
        w->KELVOIN.hWnd()->activateWindow();
        // A shortcut fires only in the active window, and activation comes asynchronously, hence
        // the wait before the key is sent.
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    } else {
        // The events go to the form's window, not to the picture, so the point 5,5 inside the
        // bitmap is translated to the form's coordinates. Qt then has to find the picture under it
        // as for a real click.
        const QPoint press = w->BmpPicture.widget()->mapTo(w->KELVOIN.hWnd(), QPoint(5, 5));
        QTest::mousePress(window, Qt::RightButton, {}, press);
        QTest::mouseRelease(window, Qt::RightButton, {}, press);
    }
    // Exactly one: a route that applied twice would fail here even though the origin came out
    // right.
    QCOMPARE(desktop->shown.size(), 1);
    // UpdateWinIni stays as load() leaves it, switched on, so WIN.INI keeps the applied origin.
    // With a restore, the centring routes would read 37 and 12 here.
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), 7), centres ? 0 : 37);
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginY"), 7), centres ? 0 : 12);
    QVERIFY(boxes->shown.isEmpty());
}

void Applying::failures_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("desktopFails");
    QTest::addColumn<bool>("privateFileReadOnly");
    QTest::addColumn<QString>("shownTexts");
    QTest::addColumn<QByteArray>("picture");  // empty: the fixture's bitmap
    QTest::addColumn<QString>("reasons");     // below each box's text, as the platform gives them
    const QString refused = QStringLiteral("recording desktop: refused");
    QTest::newRow("apply, desktop fails")
        << false << true << false << "デスクトップの表示に失敗しました。 (0)" << QByteArray() << refused;
    QTest::newRow("centre, desktop fails")
        << true << true << false << "デスクトップの再表示に失敗しました。 (64)" << QByteArray() << refused;
    // ApplyOrigin() shows no box when Dorun.ini refuses its writes, whereas CentreAndApply() in
    // the next row shows one for each axis. The "|" there is two empty reasons joined.
    QTest::newRow("apply, Dorun.ini read-only") << false << false << true << "" << QByteArray() << "";
    QTest::newRow("centre, Dorun.ini read-only")
        << true << false << true << "OriginX Wright Err (0)|OriginY Write Err (0)" << QByteArray() << "|";
    // The GIF decodes whole, and its frame is over the limit of a decode.
    const QByteArray gif = hugeGif(9000, 8000);
    // Here "%1" is the bitmap's path, which failures() fills in. At four bytes a pixel, 9000 x
    // 8000 comes to 288,000,000 bytes, more than the 268,435,456 of 256 MB.
    const QString tooLarge =
        QStringLiteral("cannot decode the bitmap \"%1\": A 9000 x 8000 picture is too large to decode (the limit "
                       "is 256 MB decoded)");
    QTest::newRow("apply, GIF over the decode limit")
        << false << false << false << "デスクトップの表示に失敗しました。 (0)" << gif << tooLarge;
    QTest::newRow("centre, GIF over the decode limit")
        << true << false << false << "デスクトップの再表示に失敗しました。 (64)" << gif << tooLarge;
}

// A failed step is reported (or not) and the rest of the sequence still runs:
// WIN.INI gets its writes and is restored, the label is updated.
void Applying::failures()
{
    QFETCH(bool, centre);
    QFETCH(bool, desktopFails);
    QFETCH(bool, privateFileReadOnly);
    QFETCH(QString, shownTexts);
    QFETCH(QByteArray, picture);
    QFETCH(QString, reasons);
    if (!picture.isEmpty())
        writeBytes(bitmap, picture);
    load(37, 12);
    // With the option off, the sequence ends by restoring WIN.INI, which the last check of this
    // test looks for.
    w->UpdateWinIni = 0;
    const QString dorun = windows->filePath(QStringLiteral("Dorun.ini"));
    const QByteArray privateBefore = "[Kelvo]\r\nWallPaperOriginX=5\r\n";
    // Written only after load(), so the window still starts from its own origin of 37,12. The 5
    // differs from any origin applied here, so a write that got through would change the bytes.
    writeBytes(dorun, privateBefore);
    desktop->failing = desktopFails;
    RecordingProfileWrites writes;
    if (privateFileReadOnly) {
        // A user who may change WIN.INI and the directory, but not Dorun.ini.
        ::chmod(QFile::encodeName(windows->path()).constData(), 0777);
        ::chmod(QFile::encodeName(windows->filePath(QStringLiteral("WIN.INI"))).constData(), 0666);
        ::chmod(QFile::encodeName(dorun).constData(), 0444);
        // Mode bits do not hold back root, so the call runs under this guard. It lasts to the end
        // of the block, and the later chmod and file reads are outside it.
        const UnprivilegedFileAccess asUser;
        centre ? w->CentreAndApply() : w->ApplyOrigin();
    } else {
        centre ? w->CentreAndApply() : w->ApplyOrigin();
    }
    ::chmod(QFile::encodeName(windows->path()).constData(), 0700);
    QCOMPARE(boxTexts(*boxes), shownTexts);
    QCOMPARE(boxReasons(*boxes), reasons.arg(bitmap));
    // Only the writes to a read-only Dorun.ini may report 0; those to WIN.INI must succeed in
    // every row, also after the desktop refused.
    for (const ProfileWrite& write : writes.writes) {
        const bool toPrivateFile = write.fileName == QLatin1String("Dorun.ini");
        QCOMPARE(write.result, toPrivateFile && privateFileReadOnly ? 0 : 1);
    }
    if (privateFileReadOnly)
        QCOMPARE(readBytes(dorun), privateBefore);
    // A picture that cannot be decoded never reaches the desktop, so both kinds of failure leave
    // the list empty. A read-only Dorun.ini does not stop the desktop from being set.
    QCOMPARE(desktop->shown.size(), desktopFails || !picture.isEmpty() ? 0 : 1);
    if (centre)
        QCOMPARE(w->Label2.caption(), QStringLiteral("Kelvo\n  X=  0\n  Y=  0"));
    // X is restored after Y, so finding it last shows that the sequence ran to its end despite the
    // failure.
    QCOMPARE(writes.lines().last(), QStringLiteral("WIN.INI:Desktop:WallPaperOriginX=37"));
}

// The real XFCE backend with no session bus to reach Xfconf by: the message
// keeps its text and the backend's own reason stands below it.
void Applying::aDesktopWhoseServiceIsGoneSaysWhy()
{
    load(37, 12);
    // Drops the recording desktop so that KELVO_DESKTOP can choose the real backend. The message
    // boxes are still recorded.
    desktop.reset();
    // Puts the backend's data inside the temporary directory, away from the user's own, and lets
    // the last check look into it.
    const QByteArray dataHome = QFile::encodeName(windows->filePath(QStringLiteral("data")));
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("KELVO_DESKTOP", "xfce");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // A failing check returns from the function at once, so the variables are cleared by a guard
    // and not by lines at the end.
    const auto restore = qScopeGuard([] {
        qunsetenv("KELVO_DESKTOP");
        qunsetenv("XDG_DATA_HOME");
    });
    w->ApplyOrigin();
    QCOMPARE(boxTexts(*boxes), QStringLiteral("デスクトップの表示に失敗しました。 (0)"));
    // Only the prefix is compared, as the rest of the reason depends on the error met on the way
    // to Xfconf.
    QVERIFY2(boxReasons(*boxes).startsWith(QStringLiteral("xfce: ")), qPrintable(boxReasons(*boxes)));
    // A failed attempt must leave no picture file behind. A directory that was never created also
    // lists as empty and passes.
    QVERIFY(QDir(QString::fromLocal8Bit(dataHome + "/kelvo/wallpaper")).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(Applying)
#include "tst_applying.moc"
