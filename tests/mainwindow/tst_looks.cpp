// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every window Kelvo opens as a window list, a taskbar and the screen show
// it: its icon in every size, its name and class, and its place inside the
// work area. Every fact is read back from the X server, not from Qt.

#include "forms/application.h"
#include "forms/form.h"
#include "windowfixture.h"
#include "windowing/winhelp.h"
#include "windows/aboutscr.h"
#include "windows/originfrm.h"
#include "windows/startfrm.h"

#include "support/windowmanager.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// The windows Kelvo opens, each as the user reaches it.
enum class Kind { Main, Splash, About, TypedOrigin, MessageBox, OpenDialog, Help, Icon };

using Inspect = std::function<void(QWidget* window)>;

// The modal window the program shows next, once it is on screen.
QWidget* waitForModal()
{
    QWidget* modal = nullptr;
    (void)waitFor([&modal] {
        modal = QApplication::activeModalWidget();
        return modal && modal->windowHandle() && modal->windowHandle()->isExposed();
    });
    return modal;
}

// Runs `inspect` on the modal window `show` opens, then closes it.
void whileModal(const std::function<void()>& show, const Inspect& inspect)
{
    QTimer::singleShot(0, qApp, [inspect] {
        QWidget* modal = waitForModal();
        inspect(modal);
        if (modal)
            modal->close();
    });
    show();
}

// Runs `inspect` on a window that stays open on its own, once it shows.
void whileShown(QWidget* window, const Inspect& inspect)
{
    const bool exposed = QTest::qWaitForWindowExposed(window);
    inspect(exposed ? window : nullptr);
}

const QList<QSize> installedIconSizes = {QSize(16, 16), QSize(22, 22), QSize(24, 24),   QSize(32, 32),
                                         QSize(48, 48), QSize(64, 64), QSize(128, 128), QSize(256, 256)};

}  // namespace

class Looks : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyWindowHasTheIconInEverySizeAndAName_data();
    void everyWindowHasTheIconInEverySizeAndAName();
    void windowsOpenInsideTheWorkArea_data();
    void windowsOpenInsideTheWorkArea();

private:
    void addWindowRows();
    void openWindow(Kind kind, const Inspect& inspect);
    QString helpFile;
};

void Looks::init()
{
    setUpWindow();
    load(0, 0);
    helpFile = windows->filePath(QStringLiteral("KELVO.HLP"));
    writeBytes(helpFile, "<html><head><title>Kelvo</title></head><body><p>Kelvo</p></body></html>");
}

void Looks::cleanup()
{
    WinHelp(w->KELVOIN.hWnd(), helpFile, HELP_QUIT, 0);
    tearDownWindow();
}

void Looks::addWindowRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("main window") << Kind::Main;
    QTest::newRow("splash") << Kind::Splash;
    QTest::newRow("About") << Kind::About;
    QTest::newRow("typed origin") << Kind::TypedOrigin;
    QTest::newRow("message box") << Kind::MessageBox;
    QTest::newRow("open dialog") << Kind::OpenDialog;
    QTest::newRow("help window") << Kind::Help;
    QTest::newRow("icon of the minimized window") << Kind::Icon;
}

// Opens the window as the program does, with the real boxes and dialogs in
// place of the recorders, and runs `inspect` on it (null when it never showed).
void Looks::openWindow(Kind kind, const Inspect& inspect)
{
    QWidget* owner = w->KELVOIN.hWnd();
    switch (kind) {
    case Kind::Main:
        whileShown(owner, inspect);
        break;
    case Kind::Splash: {
        StartFrm splash;
        splash.Show();
        whileShown(splash.StartFrmForm.hWnd(), inspect);
        splash.Unload();
        break;
    }
    case Kind::About:
        whileModal([owner] { showAboutScr(owner); }, inspect);
        break;
    case Kind::TypedOrigin:
        whileModal([owner] { (void)showOriginFrm(owner, QPoint(7, 7), QSize(320, 240), {}); }, inspect);
        break;
    case Kind::MessageBox:
        boxes.reset();
        whileModal([] { (void)MsgBox(QStringLiteral("デスクトップの表示に失敗しました。"), MB_OK | MB_ICONSTOP); },
                   inspect);
        break;
    case Kind::OpenDialog:
        dialogs.reset();
        whileModal([this] { (void)w->CMDialog1.showOpen(); }, inspect);
        break;
    case Kind::Help:
        QVERIFY(WinHelp(owner, helpFile, HELP_CONTENTS, 0));
        whileShown(owner->findChild<QWidget*>(QStringLiteral("WinHelpViewer")), inspect);
        break;
    case Kind::Icon:
        w->KELVOIN.setWindowState(vbMinimized);
        whileShown(w->KELVOIN.iconicWindow(), inspect);
        w->KELVOIN.setWindowState(vbNormal);
        break;
    }
}

void Looks::everyWindowHasTheIconInEverySizeAndAName_data()
{
    addWindowRows();
}

// A taskbar or a switcher picks the size it draws; a window list names the
// window and groups it by its class.
void Looks::everyWindowHasTheIconInEverySizeAndAName()
{
    QFETCH(Kind, kind);
    QList<QSize> sizes;
    QString name;
    QString caption;
    QStringList classes;
    bool shown = false;
    openWindow(kind, [&](QWidget* window) {
        if (!window)
            return;
        shown = true;
        (void)waitFor([window] { return !netWmIconSizes(window).isEmpty(); });
        sizes = netWmIconSizes(window);
        name = netWmName(window);
        caption = window->windowTitle();
        classes = wmClass(window);
    });
    QVERIFY2(shown, "the window shows");
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, installedIconSizes);
    // A window without a caption of its design goes by the program's title.
    QCOMPARE(name, caption.isEmpty() ? App().title() : caption);
    QCOMPARE(classes.size(), 2);
    QVERIFY(!classes.first().isEmpty() && !classes.last().isEmpty());
}

void Looks::windowsOpenInsideTheWorkArea_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("panel");  // pixels, along the bottom of the screen
    QTest::newRow("help window over a 30-px panel") << Kind::Help << 30;
    QTest::newRow("help window taller than the panel leaves") << Kind::Help << 500;
    QTest::newRow("About over a tall panel") << Kind::About << 500;
    QTest::newRow("typed origin over a tall panel") << Kind::TypedOrigin << 500;
}

// A panel's strut keeps windows off it: the manager takes it out of the work
// area, and a window placed across it would be cut at the bottom.
void Looks::windowsOpenInsideTheWorkArea()
{
    QFETCH(Kind, kind);
    QFETCH(int, panel);
    screen.reset();  // the server's own screen, which the panel is on
    const Dock dock(panel);
    if (windowManagerRuns()) {
        QTRY_COMPARE(workArea().height(), QGuiApplication::primaryScreen()->geometry().height() - panel);
        QTRY_COMPARE(QGuiApplication::primaryScreen()->availableGeometry(), workArea());
    }
    QRect frame;
    openWindow(kind, [&frame](QWidget* window) {
        if (!window)
            return;
        (void)waitFor([window] { return workArea().contains(frameOnScreen(window)); });
        frame = frameOnScreen(window);
    });
    QVERIFY(!frame.isEmpty());
    QVERIFY2(workArea().contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())
                                                        .arg(workArea().width())
                                                        .arg(workArea().height())));
}

QTEST_MAIN(Looks)
#include "tst_looks.moc"
