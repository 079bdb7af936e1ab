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
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// With KELVO_LOOKS_QT6CT=POINTS the run is a qt6ct user's, set before Qt
// starts: a dark colour scheme as a custom palette, Fusion, and its font at
// POINTS, in a configuration of the run's own.
void becomeQt6ctUser()
{
    const QByteArray points = qgetenv("KELVO_LOOKS_QT6CT");
    if (points.isEmpty())
        return;
    static QTemporaryDir config;
    const QByteArray font = ",%1,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"";
    const QByteArray conf = "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                            "custom_palette=true\nstyle=Fusion\nstandard_dialogs=default\n\n[Fonts]\n"
                            "fixed=\"Monospace" +
                            QByteArray(font).replace("%1", points) + "\ngeneral=\"Sans Serif" +
                            QByteArray(font).replace("%1", points) + "\n";
    QDir(config.path()).mkpath(QStringLiteral("qt6ct"));
    QFile file(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size())
        std::abort();
    file.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
}
Q_CONSTRUCTOR_FUNCTION(becomeQt6ctUser)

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

// What the X server shows of `widget`, read back from the screen: what the
// user sees, not what the widget would paint.
QImage onScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Where a control shows its face: the colour most of its middle row has
// inside its border, off its text and the icon a theme may give it.
QColor faceOf(QWidget* control)
{
    const QImage image = onScreen(control);
    const int border = int(std::ceil(3 * image.devicePixelRatio()));
    const int y = image.height() / 2;
    QHash<QRgb, int> counts;
    for (int x = border; x < image.width() - border; ++x)
        ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return most == counts.cend() ? QColor() : QColor::fromRgb(most.key());
}

// The style lights and shades a face a little (a gradient, the default
// button's tint); a dark theme's face is far off.
bool isShadeOf(const QColor& shown, const QColor& face)
{
    return std::abs(shown.red() - face.red()) <= 48 && std::abs(shown.green() - face.green()) <= 48 &&
           std::abs(shown.blue() - face.blue()) <= 48;
}

// Every role a control is drawn in that the theme `dark` would give it.
QStringList darkRolesOf(QWidget* control, const QPalette& dark)
{
    QStringList found;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text,
                                           QPalette::WindowText, QPalette::ButtonText}) {
        if (control->palette().color(role) == dark.color(role))
            found << QString::number(int(role));
    }
    return found;
}

// A look a desktop user may have: a theme's palette, a larger font. The dpi
// and the scale factor are the display's, set for the whole run (see the
// suite's registrations).
enum class Look { Default, DarkPalette, LargeFont, LargerFont };

// A control's text as shown: the access key's mark taken out.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Where a button draws its text, as its style lays it out.
QRect buttonTextRoom(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull())
        room.setLeft(room.left() + button->iconSize().width() + 4);
    return room;
}

// The height a text's lines take down to the lowest ink of its last line:
// the line box less the descent no glyph of the text reaches.
int inkHeight(const QFontMetrics& metrics, const QString& text, int lineBoxes)
{
    const QRect ink = metrics.tightBoundingRect(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return lineBoxes - metrics.height() + metrics.ascent() + std::max(0, ink.bottom() + 1);
}

QString needs(const QString& text, QSize needed, QSize room)
{
    return QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
        .arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')).left(32))
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

bool isPlainLabel(QWidget* control)
{
    auto* label = qobject_cast<QLabel*>(control);
    return label && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
           !Qt::mightBeRichText(label->text());
}

// Where a label's text lies in its parent, as its alignment puts it.
QRect labelTextRect(QLabel* label)
{
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect room = label->contentsRect();
    const QRect box = label->fontMetrics().boundingRect(room, flags, shownText(label->text()));
    return box.translated(label->geometry().topLeft());
}

// Whether `needed` overflows `room`. At a fractional scale the logical
// pixels a layout and a measure give round apart by one either way.
bool overflows(QSize needed, QSize room, QWidget* control)
{
    const qreal ratio = control->devicePixelRatioF();
    const int slack = ratio == std::floor(ratio) ? 0 : 1;
    return needed.width() > room.width() + slack || needed.height() > room.height() + slack;
}

// What of a control's text its room cannot hold, empty when all of it fits.
QString cutText(QWidget* control)
{
    const QFontMetrics metrics(control->font());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        const QString text = shownText(button->text());
        const QSize needed(metrics.horizontalAdvance(text), inkHeight(metrics, text, metrics.height()));
        const QRect room = buttonTextRoom(button);
        if (overflows(needed, room.size(), control))
            return needs(text, needed, room.size());
    }
    if (isPlainLabel(control)) {
        auto* label = static_cast<QLabel*>(control);
        const QString text = shownText(label->text());
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect box = metrics.boundingRect(QRect(QPoint(), QSize(room.width(), 1 << 20)), flags, text);
        const QSize needed(box.width(), inkHeight(metrics, text, box.height()));
        if (overflows(needed, room.size(), control))
            return needs(text, needed, room.size());
    }
    return {};
}

bool isTextControl(QWidget* widget)
{
    if (qobject_cast<QLabel*>(widget))
        return isPlainLabel(widget);
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<QComboBox*>(widget);
}

// What a control covers in its parent: a label its text, any other the
// whole control.
QRect drawnRect(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return labelTextRect(label);
    return control->geometry();
}

// Pairs of controls with a text, side by side in one container, whose texts
// or faces cover each other.
QStringList overlaps(const QList<QWidget*>& controls)
{
    QStringList found;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->parentWidget() == b->parentWidget() && drawnRect(a).intersects(drawnRect(b)))
                found << a->objectName() + QStringLiteral(" over ") + b->objectName();
        }
    }
    return found;
}

// The 3D controls library as the build places it, beside the program.
bool registerThreeD()
{
    App().setPathForTesting(QStringLiteral(KELVO_BUILD_DIR),
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    RegisterCtl3d();
    return Ctl3dRegistered != 0;
}

// The About window's separator, a white line over a black one, as drawn on
// the window: both edges show, however the pixels round.
QStringList lostLines(QWidget* window)
{
    const QHash<QString, QColor> colours{{QStringLiteral("Line1"), Qt::white}, {QStringLiteral("Line2"), Qt::black}};
    QStringList lost;
    const QImage image = onScreen(window);
    const qreal ratio = image.devicePixelRatio();
    for (QWidget* line : window->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^Line[12]$")))) {
        const QRect place(line->mapTo(window, QPoint(0, 0)), line->size());
        const int x = int(place.center().x() * ratio);
        bool found = false;
        for (int y = int(place.top() * ratio); y < int(std::ceil((place.bottom() + 1) * ratio)) && !found; ++y)
            found = image.pixelColor(x, y) == colours.value(line->objectName());
        if (!found)
            lost << line->objectName() + QStringLiteral(" does not show");
    }
    return lost;
}

const QList<QSize> installedIconSizes = {QSize(16, 16), QSize(22, 22), QSize(24, 24),   QSize(32, 32),
                                         QSize(48, 48), QSize(64, 64), QSize(128, 128), QSize(256, 256)};

}  // namespace

class Looks : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindowHasTheIconInEverySizeAndAName_data();
    void everyWindowHasTheIconInEverySizeAndAName();
    void windowsOpenInsideTheWorkArea_data();
    void windowsOpenInsideTheWorkArea();
    void everyControlTakesTheSchemeNotThePlatformsPalette_data();
    void everyControlTakesTheSchemeNotThePlatformsPalette();
    void everyTextFitsAndNothingOverlaps_data();
    void everyTextFitsAndNothingOverlaps();

private:
    void addWindowRows();
    void openWindow(Kind kind, const Inspect& inspect);
    bool inspectWindow(Kind kind, const Inspect& inspect);
    QString helpFile;
    QFont designFont;
    QPalette platformPalette;
};

// The font and palette Qt starts with, the platform theme's, before Kelvo
// gives its windows the scheme's.
void Looks::initTestCase()
{
    designFont = QApplication::font();
    platformPalette = QApplication::palette();
}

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
    QApplication::setFont(designFont);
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

// Runs `inspect` on the window once it shows; false when it never did.
bool Looks::inspectWindow(Kind kind, const Inspect& inspect)
{
    bool shown = false;
    openWindow(kind, [&](QWidget* window) {
        shown = window != nullptr;
        if (shown)
            inspect(window);
    });
    return shown;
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
    const bool shown = inspectWindow(kind, [&](QWidget* window) {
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
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (windowManagerRuns()) {
        QTRY_COMPARE(workArea().height(), primary->virtualGeometry().height() - panel);
        QTRY_COMPARE(primary->availableGeometry(), primary->geometry() & workArea());
    }
    QRect frame;
    const bool shown = inspectWindow(kind, [&frame](QWidget* window) {
        (void)waitFor([window] { return workArea().contains(frameOnScreen(window)); });
        frame = frameOnScreen(window);
    });
    QVERIFY2(shown, "the window shows");
    const QString place =
        QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    QVERIFY2(workArea().contains(frame), qPrintable(place + QStringLiteral(" outside the work area")));
    // On the monitor of the window it belongs to, whatever the others' sizes.
    QVERIFY2(w->KELVOIN.hWnd()->screen()->geometry().contains(frame),
             qPrintable(place + QStringLiteral(" off its owner's monitor")));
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
    if (threeD)
        QVERIFY(registerThreeD());
    QStringList failures;
    const bool shown = inspectWindow(kind, [&](QWidget* window) {
        QList<QWidget*> controls = window->findChildren<QWidget*>();
        controls.prepend(window);
        for (QWidget* control : std::as_const(controls)) {
            if (!control->isVisible())
                continue;
            const QString name =
                QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + control->objectName();
            // A label in its design's own colours may share one with the theme.
            const QStringList dark = control->testAttribute(Qt::WA_SetPalette)
                                         ? QStringList()
                                         : darkRolesOf(control, darkTheme()) + darkRolesOf(control, platformPalette);
            if (!dark.isEmpty())
                failures << name + QStringLiteral(": dark roles ") + dark.join(QLatin1Char(','));
            if (qobject_cast<QPushButton*>(control) && !isShadeOf(faceOf(control), ownFace))
                failures << name + QStringLiteral(": face ") + faceOf(control).name();
        }
        if (qobject_cast<QDialog*>(window)) {
            const QColor background = onScreen(window).pixelColor(1, 1);
            if (background != (threeD ? ownFace : ownWindow))
                failures << QStringLiteral("background ") + background.name();
        }
    });
    QVERIFY2(shown, "the window shows");
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

void Looks::everyTextFitsAndNothingOverlaps_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("threeD");
    const std::pair<const char*, Look> looks[] = {{"default", Look::Default},
                                                  {"dark palette", Look::DarkPalette},
                                                  {"10 pt", Look::LargeFont},
                                                  {"12 pt", Look::LargerFont}};
    const std::tuple<const char*, Kind, bool> kinds[] = {
        {"main window", Kind::Main, false},
        {"splash", Kind::Splash, false},
        {"About", Kind::About, false},
        {"typed origin", Kind::TypedOrigin, false},
        {"message box", Kind::MessageBox, false},
        {"message box, 3D", Kind::MessageBox, true},
        {"open dialog", Kind::OpenDialog, false},
        {"open dialog, 3D", Kind::OpenDialog, true},
        {"help window", Kind::Help, false},
    };
    // A display at another dpi or scale is a look of its own, in the
    // desktop's standard font and palette.
    const bool scaled = QGuiApplication::primaryScreen()->devicePixelRatio() != 1.0;
    for (const auto& [lookName, look] : looks) {
        if (scaled && look != Look::Default)
            continue;
        for (const auto& [kindName, kind, threeD] : kinds)
            QTest::addRow("%s: %s", lookName, kindName) << look << kind << threeD;
    }
}

// With the font in use, every caption, button text and label fits its
// control, and no two controls cover each other; the window stays inside
// the work area. The main window is made again in the look, as Kelvo starts.
void Looks::everyTextFitsAndNothingOverlaps()
{
    QFETCH(Look, look);
    QFETCH(Kind, kind);
    QFETCH(bool, threeD);
    if (look == Look::DarkPalette) {
        QApplication::setPalette(darkTheme());
        useSystemColours();
    }
    if (look == Look::LargeFont || look == Look::LargerFont)
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), look == Look::LargeFont ? 10 : 12));
    screen.reset();  // the display's own, at its dpi and scale
    w.reset();
    load(0, 0);
    if (threeD)
        QVERIFY(registerThreeD());
    QStringList failures;
    const bool shown = inspectWindow(kind, [&](QWidget* window) {
        QList<QWidget*> texts;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisible() || !isTextControl(control))
                continue;
            texts << control;
            if (const QString cut = cutText(control); !cut.isEmpty())
                failures << control->objectName() + QStringLiteral(" cut: ") + cut;
        }
        failures << overlaps(texts);
        failures << lostLines(window);
        (void)waitFor([window] { return workArea().contains(frameOnScreen(window)); });
        if (const QRect frame = frameOnScreen(window); !workArea().contains(frame))
            failures << QStringLiteral("%1,%2 %3x%4 outside the work area %5x%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(workArea().width())
                            .arg(workArea().height());
    });
    QVERIFY2(shown, "the window shows");
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

QTEST_MAIN(Looks)
#include "tst_looks.moc"
