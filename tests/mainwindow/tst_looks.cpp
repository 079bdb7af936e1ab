// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every window Kelvo opens as a window list, a taskbar and the screen show
// it: its icon in every size, its name and class, and its place inside the
// work area. Every fact is read back from the X server, not from Qt.

#include "forms/application.h"
#include "forms/form.h"
#include "services/ctl3d.h"
#include "windowfixture.h"
#include "windowing/syspalette.h"
#include "windowing/winhelp.h"
#include "windows/aboutscr.h"
#include "windows/originfrm.h"
#include "windows/startfrm.h"

#include "support/windowmanager.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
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

// A dark palette as a desktop theme sets it for every Qt program.
QPalette darkTheme()
{
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    return dark;
}

// A scheme of the user's own: every colour differs from the standard one,
// so a colour that stayed fixed shows.
const QByteArray ownScheme = "Window=255 255 224\r\nWindowText=0 0 96\r\nButtonFace=200 208 176\r\n"
                             "ButtonText=64 0 0\r\nButtonShadow=96 104 88\r\nButtonHilight=240 248 232\r\n"
                             "Hilight=128 0 64\r\nHilightText=255 255 192\r\nGrayText=112 112 112\r\n";
const QColor ownWindow(255, 255, 224);
const QColor ownFace(200, 208, 176);

// Where a control shows its face: off its text, inside its border.
QColor faceOf(QWidget* control)
{
    return control->grab().toImage().pixelColor(std::max(3, control->width() / 10), control->height() / 2);
}

// The style lights and shades a face a little (a gradient, the default
// button's tint); a dark theme's face is far off.
bool isShadeOf(const QColor& shown, const QColor& face)
{
    return std::abs(shown.red() - face.red()) <= 48 && std::abs(shown.green() - face.green()) <= 48 &&
           std::abs(shown.blue() - face.blue()) <= 48;
}

// Every role a control is drawn in that the dark theme would give it.
QStringList darkRolesOf(QWidget* control)
{
    const QPalette dark = darkTheme();
    QStringList found;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text,
                                           QPalette::WindowText, QPalette::ButtonText}) {
        if (control->palette().color(role) == dark.color(role))
            found << QString::number(int(role));
    }
    return found;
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
    void everyControlTakesTheSchemeNotThePlatformsPalette_data();
    void everyControlTakesTheSchemeNotThePlatformsPalette();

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
    if (Ctl3dRegistered)
        UnregisterCtl3d();
    App().setPathForTesting(QString(), QString());
    QApplication::setPalette(QPalette());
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

void Looks::everyControlTakesTheSchemeNotThePlatformsPalette_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("threeD");
    QTest::newRow("main window") << Kind::Main << false;
    QTest::newRow("splash") << Kind::Splash << false;
    QTest::newRow("About") << Kind::About << false;
    QTest::newRow("typed origin") << Kind::TypedOrigin << false;
    QTest::newRow("message box") << Kind::MessageBox << false;
    QTest::newRow("message box, 3D") << Kind::MessageBox << true;
    QTest::newRow("open dialog") << Kind::OpenDialog << false;
    QTest::newRow("open dialog, 3D") << Kind::OpenDialog << true;
    QTest::newRow("help window") << Kind::Help << false;
}

// A dark theme set before Kelvo starts, and set again while it runs, never
// shows: every control is in the colours of WIN.INI's scheme, the boxes and
// dialogs on its window colour, or its button face in the 3D look.
void Looks::everyControlTakesTheSchemeNotThePlatformsPalette()
{
    QFETCH(Kind, kind);
    QFETCH(bool, threeD);
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(bitmap, 0, 0) + ownScheme);
    QApplication::setPalette(darkTheme());
    useSystemColours();
    QApplication::setPalette(darkTheme());
    if (threeD) {
        // The library as the build places it, beside the program.
        App().setPathForTesting(QStringLiteral(KELVO_BUILD_DIR),
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        RegisterCtl3d();
        QVERIFY(Ctl3dRegistered);
    }
    QStringList failures;
    bool shown = false;
    openWindow(kind, [&](QWidget* window) {
        if (!window)
            return;
        shown = true;
        QList<QWidget*> controls = window->findChildren<QWidget*>();
        controls.prepend(window);
        for (QWidget* control : std::as_const(controls)) {
            if (!control->isVisible())
                continue;
            const QString name =
                QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + control->objectName();
            // A label in its design's own colours may share one with the theme.
            const QStringList dark = control->testAttribute(Qt::WA_SetPalette) ? QStringList() : darkRolesOf(control);
            if (!dark.isEmpty())
                failures << name + QStringLiteral(": dark roles ") + dark.join(QLatin1Char(','));
            if (qobject_cast<QPushButton*>(control) && !isShadeOf(faceOf(control), ownFace))
                failures << name + QStringLiteral(": face ") + faceOf(control).name();
        }
        if (qobject_cast<QDialog*>(window)) {
            const QColor background = window->grab().toImage().pixelColor(1, 1);
            if (background != (threeD ? ownFace : ownWindow))
                failures << QStringLiteral("background ") + background.name();
        }
    });
    QVERIFY2(shown, "the window shows");
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

QTEST_MAIN(Looks)
#include "tst_looks.moc"
