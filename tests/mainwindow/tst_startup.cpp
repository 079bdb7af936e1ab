// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown: the steps in their order, the window centred before
// it is first shown, and the same shutdown for every cause of closing.

#include "core/privatesettings.h"
#include "core/windowsdir.h"
#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "forms/sessionend.h"
#include "mainwindow/kelvo20.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/savedsettings.h"
#include "mainwindow/startup.h"
#include "services/ctl3d.h"
#include "services/help.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <optional>

#include <sys/stat.h>

namespace {

// One log of profile reads and writes and of what happens to the windows.
class StepLog : public QObject, public ProfileWriteObserver {
public:
    // Registers the log as the observer of profile writes and reads, and the destructor clears
    // that again. A test must declare its log before the MainWindow: the log then outlives the
    // window, and anything read while the window is built would be logged too.
    StepLog() { setProfileWriteObserver(this); }
    ~StepLog() override { setProfileWriteObserver(nullptr); }
    void written(const ProfileWrite& write) override
    {
        // Only the file and the key go into an entry, as in "write Dorun.ini DefDir". The value is
        // left out, so lists of steps compare order and not content.
        steps << QStringLiteral("write %1 %2").arg(write.fileName, profileText(write.key));
    }
    void read(const QString& fileName, const ProfileText&, const ProfileText& key) override
    {
        steps << QStringLiteral("read %1 %2").arg(fileName, profileText(key));
    }
    void watch(QWidget* widget, const QString& name)
    {
        // Entries in names are found by the widget's address, and nothing is owned. A widget must
        // exist before it can be watched, so the help viewer is added only after it has been
        // opened.
        widget->installEventFilter(this);
        names[widget] = name;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees an event before the widget does. A close request is therefore logged ahead
        // of every step that the widget's own handling of it causes.
        if (event->type() == QEvent::Show)
            steps << names[watched] + QStringLiteral(" shown");
        if (event->type() == QEvent::Close)
            steps << names[watched] + QStringLiteral(" closed");
        // False passes the event on to the widget. True would swallow it, and the window would
        // never act on its own show or close.
        return false;
    }
    QStringList steps;
    QHash<QObject*, QString> names;
};

// Calls `shown` when `widget` is about to be shown.
class ShowWatcher : public QObject {
public:
    // The callback often captures locals of the test by reference, so those must outlive the
    // watcher. Qt drops the filter by itself when the watcher is destroyed.
    ShowWatcher(QWidget* widget, std::function<void()> shown) : shown_(std::move(shown))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Runs at every show, not just the first, and before the widget handles the event, so the
        // callback sees the geometry as it was set before showing.
        if (event->type() == QEvent::Show)
            shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

// Permission bits of a path, or -1 when it cannot be read, which no expected mode equals. The mask
// drops the file type: a directory's 040700 becomes 0700.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The directory the real open dialog starts in, cancelled as soon as it is up.
QString openDialogStart(MainWindow& w)
{
    QString start;
    // Queued before the dialog opens, because OpenBitmapFile returns only once the dialog has been
    // closed; the timer fires in the dialog's own event loop. The string is captured by reference
    // and stays empty if no visible file dialog is found.
    QTimer::singleShot(0, &w.KELVOIN, [&start] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                start = dialog->directory().absolutePath();
                dialog->reject();
            }
        }
    });
    w.OpenBitmapFile();
    return start;
}

// Looks the viewer up afresh by type and object name, and gives null when there is none. Callers
// ask again each time and do not keep the pointer, as closing may destroy the viewer.
QTextBrowser* helpViewer(const MainWindow& w)
{
    return w.KELVOIN.hWnd()->findChild<QTextBrowser*>(QStringLiteral("WinHelpViewer"));
}

}  // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name plus
// _data. Both init and cleanup run around every single row, so no row sees files left by another.
class Startup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void helpFileName_data();
    void helpFileName();
    void loadFillsTheState();
    void privateSettingsAreTheMarks_data();
    void privateSettingsAreTheMarks();
    void desktopKeysFillTheState_data();
    void desktopKeysFillTheState();
    void windowsDirectoryAtStartUp_data();
    void windowsDirectoryAtStartUp();
    void stepsRunInOrder();
    void windowIsCentredBeforeItShows();
    void everyCauseOfClosingShutsDown_data();
    void everyCauseOfClosingShutsDown();
    void threeDLibraryAndCursorLastTheRun_data();
    void threeDLibraryAndCursorLastTheRun();

private:
    // Kept out of the private slots, since Qt Test would otherwise take it for a test of its own.
    void openHelp(MainWindow& w);
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<RecordingMessageBoxes> boxes;
};

void Startup::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    boxes = std::make_unique<RecordingMessageBoxes>();
    // The file name is in lower case while the program asks for KELVO.HLP, so on a case-sensitive
    // file system the tests that open help also need a lookup that ignores case.
    writeBytes(windows->filePath(QStringLiteral("kelvo.hlp")), "<html><title>Help</title>Help</html>");
    App().setPathForTesting(windows->path(), QStringLiteral("kelvo"));
}

void Startup::cleanup()
{
    // Undone in the reverse order of init: the application's path stops naming the directory
    // before the directory object goes.
    App().setPathForTesting({}, {});
    boxes.reset();
    windows.reset();
}

void Startup::openHelp(MainWindow& w)
{
    ShowHelpContents(w.KELVOIN.hWnd());
    // A failing check here returns only from this helper. The calling test is marked as failed but
    // goes on with its next statement.
    QVERIFY(helpViewer(w));
    QVERIFY(boxes->shown.isEmpty());
}

void Startup::helpFileName_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("program directory") << "/opt/kelvo"
                                       << "/opt/kelvo/KELVO.HLP";
    // Simply joining with a separator would give "//KELVO.HLP" here.
    QTest::newRow("root directory, no doubled separator") << "/"
                                                          << "/KELVO.HLP";
}

void Startup::helpFileName()
{
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    // The leading :: is needed, because inside the class the plain name means this test slot.
    QCOMPARE(::helpFileName(dir), expected);
}

void Startup::loadFillsTheState()
{
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")),
               "[Desktop]\r\nWallPaper=/w/a.bmp\r\nWallPaperOriginX=-3\r\nWallPaperOriginY=8\r\n");
    MainWindow w;
    // Checked before loading as well, so that the 1 found afterwards is known to come from
    // Form_Load.
    QCOMPARE(w.UpdateWinIni, 0);
    w.Form_Load();
    QCOMPARE(WindowsDir, windows->path());
    QCOMPARE(w.WallPaperFile, QStringLiteral("/w/a.bmp"));
    QCOMPARE(w.SavedOriginX, -3);
    QCOMPARE(w.SavedOriginY, 8);
    QCOMPARE(w.UpdateWinIni, 1);
    QCOMPARE(App().helpFile(), windows->path() + QStringLiteral("/KELVO.HLP"));
    QVERIFY2(w.mnuEditItem(4).isChecked() && w.mnuIconItem(0).isChecked(), "reflect in Win.ini starts on");
    QVERIFY(w.KELVOIN.hWnd()->isVisible());
}

void Startup::privateSettingsAreTheMarks_data()
{
    QTest::addColumn<bool>("dontLoadOnIcon");
    QTest::addColumn<bool>("centreOnIcon");
    // The two flags differ in both rows, so mixing up LOADFILE and DROPCENTER would fail.
    QTest::newRow("don't load, not centred") << true << false;
    QTest::newRow("load, centred") << false << true;
}

// LOADFILE and DROPCENTER are the icon options' marks, each its own; shutdown
// saves the marks as they are then, USE3D from the Options menu's and WININI
// from the icon options' "Win.ini"に反映.
void Startup::privateSettingsAreTheMarks()
{
    QFETCH(bool, dontLoadOnIcon);
    QFETCH(bool, centreOnIcon);
    const auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
    const QString dorun = windows->filePath(QStringLiteral("Dorun.ini"));
    // USE3D and WININI are left out on purpose: the save at the end has to add them.
    writeBytes(dorun, "[Kelvo]\r\nDefDir=/pictures\r\nLOADFILE=" + flag(dontLoadOnIcon) +
                          "\r\nDROPCENTER=" + flag(centreOnIcon) + "\r\n");
    MainWindow w;
    w.Form_Load();
    QCOMPARE(DefDir, QStringLiteral("/pictures"));
    QCOMPARE(w.mnuIconItem(IconItem::DontLoadOnIcon).isChecked(), dontLoadOnIcon);
    QCOMPARE(w.mnuIconItem(IconItem::CentreOnIcon).isChecked(), centreOnIcon);

    // Each mark is turned over after loading, so writing back the values that were read would not
    // pass.
    w.mnuIconItem(IconItem::DontLoadOnIcon).setChecked(!dontLoadOnIcon);
    w.mnuIconItem(IconItem::CentreOnIcon).setChecked(!centreOnIcon);
    w.mnuEditItem(EditItem::UseThreeD).setChecked(dontLoadOnIcon);
    w.mnuIconItem(IconItem::UpdateWinIni).setChecked(centreOnIcon);
    // Called directly, so the save is tested without closing the window.
    w.Form_QueryUnload();
    // Existing keys keep their place and the new ones follow at the end. For the first row,
    // LOADFILE=1 and DROPCENTER=0 become 0 and 1, then USE3D=1 and WININI=0 are appended.
    QCOMPARE(readBytes(dorun), "[Kelvo]\r\nDefDir=/pictures\r\nLOADFILE=" + flag(!dontLoadOnIcon) +
                                   "\r\nDROPCENTER=" + flag(!centreOnIcon) + "\r\nUSE3D=" + flag(dontLoadOnIcon) +
                                   "\r\nWININI=" + flag(centreOnIcon) + "\r\n");
}

void Startup::desktopKeysFillTheState_data()
{
    QTest::addColumn<QByteArray>("winIniBytes");
    QTest::addColumn<QString>("file");  // WallPaperFile was "/old.bmp"
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // An origin that is not in the file counts as 0, hence y is 0 here.
    QTest::newRow("WallPaper replaces the picture")
        << QByteArray("[Desktop]\r\nWallPaper=/w/b.bmp\r\nWallPaperOriginX=4\r\n") << "/w/b.bmp" << 4 << 0;
    QTest::newRow("no WallPaper keeps the picture")
        << QByteArray("[Desktop]\r\nWallPaperOriginY=-2\r\n") << "/old.bmp" << 0 << -2;
    QTest::newRow("empty WallPaper keeps the picture")
        << QByteArray("[Desktop]\r\nWallPaper=\r\n") << "/old.bmp" << 0 << 0;
}

// The origin read is also the one WIN.INI gets back when it is not to keep
// an applied one.
void Startup::desktopKeysFillTheState()
{
    QFETCH(QByteArray, winIniBytes);
    QFETCH(QString, file);
    QFETCH(int, x);
    QFETCH(int, y);
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIniBytes);
    MainWindow w;
    w.WallPaperFile = QStringLiteral("/old.bmp");
    // 999 occurs in no row, so it shows that a missing origin key is set to 0 and not left as it
    // was, unlike a missing WallPaper, which keeps the old file.
    w.OriginX = w.OriginY = w.SavedOriginX = w.SavedOriginY = 999;
    ReadDesktopKeys(w);
    QCOMPARE(w.WallPaperFile, file);
    QCOMPARE(QPoint(w.OriginX, w.OriginY), QPoint(x, y));
    QCOMPARE(QPoint(w.SavedOriginX, w.SavedOriginY), QPoint(x, y));
}

void Startup::windowsDirectoryAtStartUp_data()
{
    QTest::addColumn<QString>("dir");  // under the test's directory; empty for that directory itself
    QTest::addColumn<int>("parentMode");
    QTest::addColumn<QStringList>("made");  // each then 0700; none when it cannot be made
    QTest::newRow("first run: made with its parents")
        << "first/run/kelvo" << 0700 << QStringList{"first", "first/run", "first/run/kelvo"};
    QTest::newRow("already there: its mode kept") << QString() << 0750 << QStringList();
    QTest::newRow("read-only parent: not made, start-up goes on") << "kelvo" << 0555 << QStringList();
}

// The open dialog starts in the Windows directory from the first run on;
// when it cannot be made, Kelvo starts all the same.
void Startup::windowsDirectoryAtStartUp()
{
    QFETCH(QString, dir);
    QFETCH(int, parentMode);
    QFETCH(QStringList, made);
    const QString windowsDir = dir.isEmpty() ? windows->path() : windows->filePath(dir);
    // Has to be set before Form_Load, after which WindowsDir must equal it.
    qputenv("KELVO_WINDIR", QFile::encodeName(windowsDir));
    QCOMPARE(::chmod(QFile::encodeName(windows->path()).constData(), mode_t(parentMode)), 0);
    MainWindow w;
    {
        // As root, no directory is read-only.
        std::optional<UnprivilegedFileAccess> asUser;
        // Mode 0555 is also how this test recognises the row whose directory cannot be made.
        // Rights are reduced only until the block ends, so the checks below run with the usual
        // ones.
        if (parentMode == 0555)
            asUser.emplace();
        w.Form_Load();
    }
    w.STARTFRM.Unload();
    QCOMPARE(WindowsDir, windowsDir);
    QVERIFY(w.KELVOIN.hWnd()->isVisible());
    QVERIFY(boxes->shown.isEmpty());
    // Start-up must not change a directory it finds: in the 0750 row the mode stays 0750 and is
    // not narrowed to 0700.
    QCOMPARE(modeOf(windows->path()), parentMode);
    for (const QString& part : made)
        QCOMPARE(modeOf(windows->filePath(part)), 0700);
    const bool exists = QFileInfo(windowsDir).isDir();
    QCOMPARE(exists, parentMode != 0555);
    if (exists)
        QCOMPARE(openDialogStart(w), windowsDir);
    // Makes the directory writable again, since nothing inside a read-only directory can be
    // removed.
    QCOMPARE(::chmod(QFile::encodeName(windows->path()).constData(), 0700), 0);
}

void Startup::stepsRunInOrder()
{
    StepLog log;
    MainWindow w;
    log.watch(w.KELVOIN.hWnd(), QStringLiteral("window"));
    log.watch(w.STARTFRM.StartFrmForm.hWnd(), QStringLiteral("splash"));
    w.Form_Load();
    // The whole list is compared, so an extra, missing or moved read fails. The window comes last:
    // all settings are in place before the user sees it.
    QCOMPARE(log.steps, QStringList({
                            "splash shown",
                            "read Dorun.ini DefDir",
                            "read Dorun.ini USE3D",
                            "read Dorun.ini LOADFILE",
                            "read Dorun.ini DROPCENTER",
                            "read WIN.INI WallPaper",
                            "read WIN.INI WallPaperOriginX",
                            "read WIN.INI WallPaperOriginY",
                            "read WIN.INI Background",
                            "window shown",
                        }));
    openHelp(w);
    log.watch(helpViewer(w), QStringLiteral("help"));
    // Forgets the start-up steps, so the next comparison holds those of the shutdown alone.
    log.steps.clear();
    // WININI is among the keys written here although start-up does not read it.
    w.KELVOIN.close();
    // The close request comes first; everything else happens while it is handled.
    QCOMPARE(log.steps, QStringList({
                            "window closed",
                            "splash closed",
                            "write Dorun.ini DefDir",
                            "write Dorun.ini USE3D",
                            "write Dorun.ini WININI",
                            "write Dorun.ini LOADFILE",
                            "write Dorun.ini DROPCENTER",
                            "help closed",
                        }));
}

void Startup::windowIsCentredBeforeItShows()
{
    // A screen of 1024 by 768 pixels at 15 twips per pixel, which is 15360 by 11520 twips.
    const ScopedScreenMetrics metrics({{1024, 768}, 15, 15});
    MainWindow w;
    QPoint shownAt(-1, -1);
    const ShowWatcher watcher(w.KELVOIN.hWnd(), [&] { shownAt = w.KELVOIN.hWnd()->pos(); });
    w.Form_Load();
    QVERIFY2(w.KELVOIN.height() > 3435, "grown to show the whole preview before centring");
    // The window manager's frame is centred with the window.
    const QMargins frame = frameExtents(w.KELVOIN.hWnd());
    // Form sizes are in twips and frame margins in pixels, hence the factor 15: borders of 5
    // pixels on both sides add 150 twips.
    const QSizeF outer(w.KELVOIN.width() + (frame.left() + frame.right()) * 15,
                       w.KELVOIN.height() + (frame.top() + frame.bottom()) * 15);
    // For an outer size of 6000 by 4500 twips this gives 4680 and 3510, which is pixel 312, 234.
    const QPointF centred((1024 * 15 - outer.width()) / 2, (768 * 15 - outer.height()) / 2);
    QCOMPARE(QPointF(w.KELVOIN.left(), w.KELVOIN.top()), centred);
    // The centred point is the frame's corner; the window's own position lies further in by the
    // left and top borders.
    QCOMPARE(shownAt, QPoint(twipsToPixels(centred.x()) + frame.left(), twipsToPixels(centred.y()) + frame.top()));
}

void Startup::everyCauseOfClosingShutsDown_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("E&xit button") << "button";
    QTest::newRow("File menu exit") << "menu";
    QTest::newRow("Ctrl+X") << "shortcut";
    QTest::newRow("the window's close box") << "close";
    QTest::newRow("end of the session (SIGTERM)") << "sigterm";
}

void Startup::everyCauseOfClosingShutsDown()
{
    QFETCH(QString, cause);
    // Must come before the signal is raised, as SIGTERM by default ends the process and would take
    // the test run with it.
    closeFormsOnSessionEnd();
    MainWindow w;
    w.Form_Load();
    openHelp(w);
    // Set up before the cause is triggered; the count of exactly 1 below means that no cause runs
    // the shutdown twice.
    QSignalSpy queryUnload(&w.KELVOIN, &Form::queryUnload);
    // The help viewer takes the focus when it opens; the keys go to Kelvo's window.
    QTRY_VERIFY(QGuiApplication::focusWindow() == helpViewer(w)->windowHandle());
    // As a click on it would: a window manager keeps the focus where the
    // user last put it against a program's own request.
    if (windowManagerRuns())
        requestActivation(w.KELVOIN.hWnd());
    else
        w.KELVOIN.hWnd()->activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() == w.KELVOIN.hWnd()->windowHandle());
    // The click is sent to the whole window, so the point inside the button is mapped to window
    // coordinates.
    if (cause == QLatin1String("button"))
        QTest::mouseClick(w.KELVOIN.hWnd()->windowHandle(), Qt::LeftButton, {},
                          w.Cancel_Button.widget()->mapTo(w.KELVOIN.hWnd(), QPoint(10, 10)));
    else if (cause == QLatin1String("menu"))
        w.mnuFileItem(2).action()->trigger();
    else if (cause == QLatin1String("shortcut"))
        QTest::keyClick(w.KELVOIN.hWnd()->windowHandle(), Qt::Key_X, Qt::ControlModifier);
    else if (cause == QLatin1String("close"))
        w.KELVOIN.hWnd()->close();
    else
        std::raise(SIGTERM);
    // Waits with the event loop running, because not every cause need have finished closing when
    // its call returns.
    QTRY_VERIFY(w.KELVOIN.isUnloaded());
    QCOMPARE(queryUnload.count(), 1);
    QVERIFY(!w.KELVOIN.hWnd()->isVisible());
    // The line breaks on both sides pin the exact value, so DROPCENTER=10 would not match. They
    // are bare line feeds, unlike in a file that already had CRLF.
    QVERIFY(readBytes(windows->filePath(QStringLiteral("Dorun.ini"))).contains("\nDROPCENTER=1\n"));
    // The viewer may be either destroyed or just hidden, so null is tested first.
    QTRY_VERIFY(!helpViewer(w) || !helpViewer(w)->isVisible());
}

void Startup::threeDLibraryAndCursorLastTheRun_data()
{
    QTest::addColumn<int>("use3d");
    QTest::newRow("USE3D=0") << 0;
    QTest::newRow("USE3D=1") << 1;
    QTest::newRow("USE3D=2 counts as off") << 2;
}

// The library is registered at start only for USE3D=1 and unregistered at the
// end only then, whatever the menu says meanwhile; the preview's cursor is
// Kelvo's from start to end.
void Startup::threeDLibraryAndCursorLastTheRun()
{
    QFETCH(int, use3d);
    // QFile::copy fails if the target exists, so this relies on the new directory that each row
    // gets.
    QVERIFY(
        QFile::copy(QStringLiteral(KELVO_BUILD_DIR "/libctl3d.so"), windows->filePath(QStringLiteral("libctl3d.so"))));
    writeBytes(windows->filePath(QStringLiteral("Dorun.ini")),
               "[Kelvo]\r\nUSE3D=" + QByteArray::number(use3d) + "\r\n");
    MainWindow w;
    const Qt::CursorShape before = w.Back_Screen.widget()->cursor().shape();
    w.Form_Load();
    QCOMPARE(Ctl3dRegistered, use3d == 1 ? 1 : 0);
    QCOMPARE(w.mnuEditItem(6).isChecked(), use3d == 1);
    // The shape Qt reports for a cursor made from a picture.
    QCOMPARE(w.Back_Screen.widget()->cursor().shape(), Qt::BitmapCursor);
    // Turns the mark over in mid-run; the registration must not follow it.
    w.mnuEditItem(6).click();
    QCOMPARE(Ctl3dRegistered, use3d == 1 ? 1 : 0);
    w.KELVOIN.close();
    QCOMPARE(Ctl3dRegistered, 0);
    QCOMPARE(w.Back_Screen.widget()->cursor().shape(), before);
    // The saved value comes from the mark after the click: 1 becomes 0, and 0 becomes 1. A 2 was
    // read as off, so it is saved as 1 too.
    QVERIFY(readBytes(windows->filePath(QStringLiteral("Dorun.ini"))).contains(use3d == 1 ? "USE3D=0" : "USE3D=1"));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(Startup)
#include "tst_startup.moc"
