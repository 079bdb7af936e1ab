// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Placing the bitmap at an exact origin: the arrow keys on the focused
// preview over several screens, every origin reachable one pixel at a time,
// keys through the X server, a held key, the focus mark, the typed origin through the Options menu, and
// centring on each of two monitors (run on two Xvfb monitors too). Nothing
// is written until Ok &Position, which then sets exactly that origin.

#include "forms/numbertext.h"
#include "forms/screen.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "platform/desktop/x11desktopwindow.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"
#include "windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr QRgb bitmapColour = 0xFF3060C0;
constexpr QRgb desktopColour = 0xFF008080;
const QSize BitmapSize(320, 240);

// Runs `act` on the typed-origin window once the menu has opened it modal;
// it asks until there is one, so that a late window manager holds nothing.
class OnOriginWindow {
public:
    explicit OnOriginWindow(std::function<void(QWidget*)> act)
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this, act] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || window->objectName() != QLatin1String("ORIGINFRM"))
                return;
            poll_.stop();
            act(window);
        });
        poll_.start(50);
    }

private:
    QTimer poll_;
};

void typeInto(QWidget* window, const char* box, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(box));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void clickButton(QWidget* window, const char* name)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

QString originLabel(QPoint origin)
{
    return QStringLiteral("WallPapar\n  Origin\n    X=%1\n    Y=%2")
        .arg(Str(qint64(origin.x())), Str(qint64(origin.y())));
}

QPoint winIniOrigin()
{
    return {GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), 7),
            GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginY"), 7)};
}

}  // namespace

class Placement : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void arrowKeys_data();
    void arrowKeys();
    void arrowKeysOnTheRoot_data();
    void arrowKeysOnTheRoot();
    void everyOriginFrom1To40At3840();
    void realKeysMoveTheBitmap();
    void heldKeyRepeats();
    void focusMarkFollowsTheFocus();
    void typedOrigin_data();
    void typedOrigin();
    void centringOnEachMonitor_data();
    void centringOnEachMonitor();

private:
    void useScreen(QSize size);
    void focusPreview();
    void press(const QString& keys);
    void verifyDesktopShows(QPoint origin);
    // The display's own screen and the real X root as the desktop, until the
    // guard it gives goes.
    [[nodiscard]] auto useRealRoot()
    {
        desktop.reset();
        screen.reset();
        qputenv("KELVO_DESKTOP", "x11-root");
        return qScopeGuard([] { qunsetenv("KELVO_DESKTOP"); });
    }
    // The pixmap the root names, read back from the X server.
    [[nodiscard]] static QImage rootPicture()
    {
        return grabPixmap(rootPixmapNamed("_XROOTPMAP_ID"), QRect(QPoint(0, 0), grabScreen().size()));
    }
    void verifyPictureShows(const QImage& shown, QPoint origin);
    [[nodiscard]] QString winIniPath() const { return windows->filePath(QStringLiteral("WIN.INI")); }
};

void Placement::useScreen(QSize size)
{
    desktop.reset();
    screen.reset();
    screen = std::make_unique<ScopedScreenMetrics>(ScreenMetrics{size, 15, 15});
    desktop = std::make_unique<RecordingDesktop>(size);
}

void Placement::focusPreview()
{
    w->KELVOIN.hWnd()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->KELVOIN.hWnd()));
    QTRY_COMPARE(QApplication::focusWidget(), w->Back_Screen.widget());
}

// "R3 SL2": three presses of Right, then two of Shift+Left.
void Placement::press(const QString& keys)
{
    static const QRegularExpression step(QStringLiteral("^(S?)([LRUD])(\\d+)$"));
    for (const QString& token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = step.match(token);
        QVERIFY2(m.hasMatch(), qPrintable(token));
        const Qt::Key key = QHash<QString, Qt::Key>{
            {"L", Qt::Key_Left},
            {"R", Qt::Key_Right},
            {"U", Qt::Key_Up},
            {"D", Qt::Key_Down}}.value(m.captured(2));
        const Qt::KeyboardModifiers shift = m.captured(1).isEmpty() ? Qt::NoModifier : Qt::ShiftModifier;
        for (int i = 0; i < m.captured(3).toInt(); ++i)
            QTest::keyClick(QApplication::focusWidget(), key, shift);
    }
}

// The last desktop set shows the bitmap's corners at `origin`, where they lie
// on the screen.
void Placement::verifyDesktopShows(QPoint origin)
{
    QVERIFY(!desktop->shown.isEmpty());
    verifyPictureShows(desktop->shown.last(), origin);
}

void Placement::verifyPictureShows(const QImage& shown, QPoint origin)
{
    const QRect placed(origin, BitmapSize);
    for (const QPoint inside : {placed.topLeft(), placed.bottomRight()}) {
        if (shown.rect().contains(inside))
            QCOMPARE(shown.pixel(inside), bitmapColour);
    }
    for (const QPoint outside : {placed.topLeft() - QPoint(1, 1), placed.bottomRight() + QPoint(1, 1)}) {
        if (shown.rect().contains(outside))
            QCOMPARE(shown.pixel(outside), desktopColour);
    }
}

void Placement::arrowKeys_data()
{
    QTest::addColumn<QSize>("screenSize");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QPoint>("expected");
    const QSize small(1280, 1024);
    const QSize wide(2560, 1440);
    const QSize large(3840, 2160);
    QTest::newRow("1280: right and down") << small << QPoint(100, 50) << "R3 D2" << QPoint(103, 52);
    QTest::newRow("1280: Shift by ten") << small << QPoint(100, 50) << "SR2 SU1 L1" << QPoint(119, 40);
    QTest::newRow("2560: left over 0") << wide << QPoint(2, 5) << "L3" << QPoint(-2, 5);
    QTest::newRow("2560: up over 0 and back") << wide << QPoint(700, 1) << "U1 D1" << QPoint(700, 1);
    QTest::newRow("2560: a centred axis steps from its place") << wide << QPoint(0, 300) << "R1" << QPoint(1121, 300);
    QTest::newRow("3840: Shift over 0") << large << QPoint(10, 40) << "SL1 U2" << QPoint(-1, 38);
    QTest::newRow("3840: Shift across 0") << large << QPoint(-5, 7) << "SR1" << QPoint(5, 7);
    QTest::newRow("3840: kept at the range's end") << large << QPoint(32760, 9) << "SR2" << QPoint(32767, 9);
}

// The keys move the bitmap and the label at once and write nothing; Ok
// &Position then writes the start plus the steps, and the desktop shows it.
void Placement::arrowKeys()
{
    QFETCH(QSize, screenSize);
    QFETCH(QPoint, start);
    QFETCH(QString, keys);
    QFETCH(QPoint, expected);
    useScreen(screenSize);
    load(start.x(), start.y());
    const QByteArray before = readBytes(winIniPath());
    focusPreview();
    {
        const RecordingProfileWrites writes;
        press(keys);
        QVERIFY2(writes.writes.isEmpty(), qPrintable(writes.lines().join(QLatin1Char('|'))));
    }
    QCOMPARE(QPoint(w->OriginX, w->OriginY), expected);
    QCOMPARE(w->Label2.caption(), originLabel(expected));
    QCOMPARE(readBytes(winIniPath()), before);
    QVERIFY(desktop->shown.isEmpty());
    QTest::mouseClick(w->OK_Button.widget(), Qt::LeftButton);
    QCOMPARE(winIniOrigin(), expected);
    verifyDesktopShows(expected);
}

void Placement::arrowKeysOnTheRoot_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QStringList>("keys");  // as xdotool names them
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("right, Shift+down, left")
        << QPoint(100, 50) << QStringList{"Right", "Right", "shift+Down", "Left"} << QPoint(101, 60);
    QTest::newRow("left over 0") << QPoint(2, 40) << QStringList{"Left", "Left", "Left"} << QPoint(-2, 40);
}

// The keys and the click through the X server, on the display's own screen
// (tst_placement_root_* run it at 1280, 2560 and 3840 wide), and the real X
// root set: the pixmap the root names shows the bitmap at the start plus the
// steps.
void Placement::arrowKeysOnTheRoot()
{
    QFETCH(QPoint, start);
    QFETCH(QStringList, keys);
    QFETCH(QPoint, expected);
    const auto unset = useRealRoot();
    load(start.x(), start.y());
    focusPreview();
    QVERIFY(realKeys(keys));
    QTRY_COMPARE(QPoint(w->OriginX, w->OriginY), expected);
    QVERIFY(waitUntilQtKnowsThePlace(w->KELVOIN.hWnd()));
    QWidget* ok = w->OK_Button.widget();
    QVERIFY(realClick(ok->mapToGlobal(ok->rect().center())));
    QTRY_COMPARE(winIniOrigin(), expected);
    const QImage shown = rootPicture();
    QVERIFY(!shown.isNull());
    QVERIFY(shown.rect().contains(QRect(expected, BitmapSize).bottomRight()));
    verifyPictureShows(shown, expected);
}

// At 3840 pixels a preview pixel is about 14 screen pixels; the keys still
// reach each origin, and each applies as it is.
void Placement::everyOriginFrom1To40At3840()
{
    useScreen(QSize(3840, 2160));
    load(-1, 100);
    focusPreview();
    for (int origin = 1; origin <= 40; ++origin) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(w->OriginX, origin);
        w->ApplyOrigin();
        QCOMPARE(winIniOrigin(), QPoint(origin, 100));
        verifyDesktopShows(QPoint(origin, 100));
        desktop->shown.clear();
    }
}

// The keys as the X server delivers them, through the window manager where
// one runs.
void Placement::realKeysMoveTheBitmap()
{
    useScreen(QSize(2560, 1440));
    load(100, 50);
    focusPreview();
    QVERIFY(realKeys(
        {QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("shift+Down"), QStringLiteral("Left")}));
    QTRY_COMPARE(QPoint(w->OriginX, w->OriginY), QPoint(101, 60));
    QTest::mouseClick(w->OK_Button.widget(), Qt::LeftButton);
    QCOMPARE(winIniOrigin(), QPoint(101, 60));
    verifyDesktopShows(QPoint(101, 60));
}

// Every repeat of a held key moves the bitmap once more.
void Placement::heldKeyRepeats()
{
    load(37, 12);
    focusPreview();
    QWidget* preview = QApplication::focusWidget();
    for (int i = 0; i < 6; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier, QString(), i > 0);
        QApplication::sendEvent(preview, &repeat);
        QCOMPARE(w->OriginY, 12 + 10 * (i + 1));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(preview, &release);
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(37, 72));
}

// The mark shows on the bitmap's outline while the preview has the focus,
// and Tab goes on from the preview as before.
void Placement::focusMarkFollowsTheFocus()
{
    load(37, 12);
    focusPreview();
    QVERIFY(w->BmpPicture.hasFocusMark());
    const QRgb corner = w->BmpPicture.widget()->grab().toImage().pixel(0, 0);
    QVERIFY2(corner == 0xFF000000 || corner == 0xFFFFFFFF, qPrintable(QString::number(corner, 16)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->OK_Button.widget());
    QVERIFY(!w->BmpPicture.hasFocusMark());
    QCOMPARE(w->BmpPicture.widget()->grab().toImage().pixel(0, 0), bitmapColour);
}

void Placement::typedOrigin_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("taken");
    QTest::newRow("placed") << "123"
                            << "-45" << true;
    QTest::newRow("off the screen") << "-32767"
                                    << "32767" << true;
    QTest::newRow("out of range") << "40000"
                                  << "5" << false;
    QTest::newRow("not a number") << "12"
                                  << "abc" << false;
    QTest::newRow("empty") << ""
                           << "5" << false;
    QTest::newRow("with spaces") << " 12"
                                 << "5" << false;
}

// OK places the bitmap there as a drop would and writes nothing; a refused
// value keeps the window open with what is allowed, and WIN.INI stays byte
// for byte as it was.
void Placement::typedOrigin()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, taken);
    load(37, 12);
    const QByteArray before = readBytes(winIniPath());
    QString refusal;
    bool stayedOpen = false;
    const OnOriginWindow typer([&](QWidget* window) {
        typeInto(window, "TextX", x);
        typeInto(window, "TextY", y);
        clickButton(window, "OK_Button");
        stayedOpen = window->isVisible();
        refusal = window->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
        if (stayedOpen)
            clickButton(window, "Cancel_Button");
    });
    const RecordingProfileWrites writes;
    w->mnuOriginOpen.click();
    QCOMPARE(stayedOpen, !taken);
    QCOMPARE(refusal.contains(QStringLiteral("-32767 から 32767 までの整数")), !taken);
    QVERIFY(writes.writes.isEmpty());
    QCOMPARE(readBytes(winIniPath()), before);
    const QPoint expected = taken ? QPoint(x.toInt(), y.toInt()) : QPoint(37, 12);
    QCOMPARE(QPoint(w->OriginX, w->OriginY), expected);
    QCOMPARE(w->Label2.caption(), originLabel(expected));
    if (!taken)
        return;
    QTest::mouseClick(w->OK_Button.widget(), Qt::LeftButton);
    QCOMPARE(winIniOrigin(), expected);
    verifyDesktopShows(expected);
}

void Placement::centringOnEachMonitor_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("first monitor") << 0;
    QTest::newRow("second monitor") << 1;
}

// On the display's own monitors (KELVO_XVFB_MONITORS): the origin puts the
// bitmap's centre on the monitor's centre, and the real X root shows it there.
void Placement::centringOnEachMonitor()
{
    QFETCH(int, index);
    const QList<Monitor> monitors = x11Monitors();
    if (monitors.size() < 2)
        QSKIP("the display has one monitor; the two-monitor run covers this");
    QRect desktopRect;
    for (const Monitor& m : monitors)
        desktopRect |= m.geometry;
    QCOMPARE(desktopRect.topLeft(), QPoint(0, 0));
    const auto unset = useRealRoot();
    load(7, 7);
    const QRect monitor = monitors.at(index).geometry;
    const OnOriginWindow centrer([index](QWidget* window) {
        window->findChild<QComboBox*>(QStringLiteral("MonitorList"))->setCurrentIndex(index);
        clickButton(window, "CentreButton");
        clickButton(window, "OK_Button");
    });
    w->mnuOriginOpen.click();
    const QPoint origin(w->OriginX, w->OriginY);
    // Twice the centres, so that half pixels compare exactly.
    const QPoint twiceBitmapCentre = 2 * origin + QPoint(BitmapSize.width(), BitmapSize.height());
    const QPoint twiceMonitorCentre = 2 * monitor.topLeft() + QPoint(monitor.width(), monitor.height());
    QVERIFY(std::abs(twiceBitmapCentre.x() - twiceMonitorCentre.x()) <= 1);
    QVERIFY(std::abs(twiceBitmapCentre.y() - twiceMonitorCentre.y()) <= 1);
    QTest::mouseClick(w->OK_Button.widget(), Qt::LeftButton);
    QCOMPARE(winIniOrigin(), origin);
    const QImage shown = rootPicture();
    QCOMPARE(shown.size(), desktopRect.size());
    verifyPictureShows(shown, origin);
    QCOMPARE(shown.pixel(monitor.center()), bitmapColour);
}

QTEST_MAIN(Placement)
#include "tst_placement.moc"
