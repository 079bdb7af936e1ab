// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The splash window: its opening drawn on the screen, its bevel, its place
// above the other windows and its closing on its own timer. Ticks are raised
// by hand; the screen's device context is watched through its recorder.

#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"
#include "windowing/screendc.h"
#include "windows/aboutscrdesign.h"
#include "windows/startfrm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

const QColor lightGrey(192, 192, 192);
const QColor grey(128, 128, 128);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

QRect toQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

QString designCaption(const FormDesign& design, const QString& name)
{
    for (const ControlDesign& control : design.controls) {
        if (control.name == name)
            return control.caption;
    }
    return {};
}

QColor screenPixel(QPoint at)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

}  // namespace

class StartFrmTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { App().setTitle(QStringLiteral("Kelvo Ver2.3")); }
    void init() { windowsDir_ = std::make_unique<TemporaryWindowsDir>(); }
    void cleanup() { windowsDir_.reset(); }

    void rectanglesGrowFromTheCentre_data();
    void rectanglesGrowFromTheCentre();
    void brushIsSelectedAndPutBack();
    void releaseFailureIsReported_data();
    void releaseFailureIsReported();
    void openingIsDrawnOnTheScreen();
    void openingStaysUntilTheWindowIsUp();
    void loadCentresAndFillsInTheTitle();
    void creditsAreTheAboutWindowsAndFit_data();
    void creditsAreTheAboutWindowsAndFit();
    void bevelIsRaised_data();
    void bevelIsRaised();
    void staysOnTopWithoutTakingTheActivation();
    void closesOnTheThirdTick();
    void unloadClosesAnOpenSplashOnce();

private:
    std::unique_ptr<TemporaryWindowsDir> windowsDir_;
};

void StartFrmTest::rectanglesGrowFromTheCentre_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("size");
    // 274 x 79 pixels: 4110 x 1185 twips.
    QTest::newRow("first") << 1 << QSize(1, 0);
    QTest::newRow("middle, a half rounded to even") << 200 << QSize(137, 40);
    QTest::newRow("last") << 400 << QSize(274, 79);
}

void StartFrmTest::rectanglesGrowFromTheCentre()
{
    QFETCH(int, step);
    QFETCH(QSize, size);
    RecordingScreenDrawing screen;
    StartFrm splash;
    splash.Show();
    const RECT window = GetWindowRect(splash.StartFrmForm.hWnd());
    const QList<RECT> rects = screen.rectangles();
    QCOMPARE(rects.size(), 400);
    const RECT r = rects.at(step - 1);
    QCOMPARE(QSize(r.right - r.left, r.bottom - r.top), size);
    QVERIFY(qAbs((r.left - window.left) - (window.right - r.right)) <= 1);
    QVERIFY(qAbs((r.top - window.top) - (window.bottom - r.bottom)) <= 1);
    QCOMPARE(rects.last(), window);
    for (qsizetype i = 1; i < rects.size(); ++i) {
        const RECT& a = rects.at(i - 1);
        const RECT& b = rects.at(i);
        QVERIFY2(b.left <= a.left && b.top <= a.top && b.right >= a.right && b.bottom >= a.bottom,
                 qPrintable(QStringLiteral("step %1 does not hold step %2").arg(i + 1).arg(i)));
    }
}

void StartFrmTest::brushIsSelectedAndPutBack()
{
    RecordingScreenDrawing screen;
    StartFrm splash;
    splash.Show();
    QList<ScreenCall> expected{ScreenCall::GetDC, ScreenCall::CreateSolidBrush, ScreenCall::SelectObject};
    expected.append(QList<ScreenCall>(400, ScreenCall::Rectangle));
    expected.append({ScreenCall::SelectObject, ScreenCall::ReleaseDC, ScreenCall::DeleteObject});
    QCOMPARE(screen.sequence(), expected);
    QCOMPARE(screen.calls.at(1).colour, RGB(192, 192, 192));
    QCOMPARE(screen.calls.at(2).colour, RGB(192, 192, 192));
    QCOMPARE(screen.calls.at(3).colour, RGB(192, 192, 192));    // the first rectangle's fill
    QCOMPARE(screen.calls.at(403).colour, RGB(255, 255, 255));  // the context's own brush again
    QCOMPARE(screen.calls.last().result, 1);                    // deleted once no longer selected
}

void StartFrmTest::releaseFailureIsReported_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("released") << false << QStringList();
    QTest::newRow("release fails") << true << QStringList{QStringLiteral("Unable to Release Device Context")};
}

void StartFrmTest::releaseFailureIsReported()
{
    QFETCH(bool, fails);
    QFETCH(QStringList, messages);
    RecordingMessageBoxes boxes;
    RecordingScreenDrawing screen;
    screen.failRelease = fails;
    StartFrm splash;
    splash.Show();
    QStringList shown;
    for (const MessageBoxRecord& box : boxes.shown) {
        shown.append(box.text);
        QCOMPARE(box.style, MB_ICONSTOP);
        QCOMPARE(box.title, QStringLiteral("Kelvo Ver2.3"));
    }
    QCOMPARE(shown, messages);
    QCOMPARE(screen.sequence().last(), ScreenCall::DeleteObject);
    QVERIFY(splash.StartFrmForm.hWnd()->isVisible());
    QVERIFY(splash.isLoaded());
}

// Half-way through, the screen itself shows the rectangle: the window's grey
// inside a black outline, while the window is not yet shown.
void StartFrmTest::openingIsDrawnOnTheScreen()
{
    RecordingScreenDrawing screen;
    StartFrm splash;
    QColor inside, outline, beyond;
    bool windowHidden = false;
    screen.afterCall = [&](const ScreenCallRecord& record) {
        if (record.call != ScreenCall::Rectangle || screen.rectangles().size() != 200)
            return;
        const QRect r = toQRect(record.rect);
        windowHidden = !splash.StartFrmForm.hWnd()->isVisible();
        inside = screenPixel(r.center());
        outline = screenPixel(r.topLeft());
        beyond = screenPixel(r.topLeft() - QPoint(1, 1));
    };
    splash.Show();
    QVERIFY(windowHidden);
    QCOMPARE(inside, lightGrey);
    QCOMPARE(outline, black);
    QVERIFY(beyond != lightGrey);
}

// Released before the window is shown, the rectangles still stand where the
// window is to be, until the window itself is on the screen there.
void StartFrmTest::openingStaysUntilTheWindowIsUp()
{
    RecordingScreenDrawing screen;
    StartFrm splash;
    QWidget* window = splash.StartFrmForm.hWnd();
    QList<QColor> afterRelease;  // the window's middle once released, and once the brush is gone
    screen.afterCall = [&](const ScreenCallRecord& record) {
        if (record.call != ScreenCall::ReleaseDC && record.call != ScreenCall::DeleteObject)
            return;
        QVERIFY(!window->isVisible());
        afterRelease << screenPixel(toQRect(GetWindowRect(window)).center());
    };
    splash.Show();
    QCOMPARE(afterRelease, QList<QColor>({lightGrey, lightGrey}));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Where the window is, asked each time: under a window manager Qt learns
    // late where the manager put it.
    const auto onScreen = [&] {
        const QRect place(window->mapToGlobal(QPoint(0, 0)), window->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE(onScreen(), drawn);
}

void StartFrmTest::loadCentresAndFillsInTheTitle()
{
    StartFrm splash;
    splash.Show();
    const Screen& screen = TheScreen();
    QCOMPARE(splash.StartFrmForm.left(), (screen.width() - 4110) / 2);
    QCOMPARE(splash.StartFrmForm.top(), (screen.height() - 1185) / 2);
    const QRect r = toQRect(GetWindowRect(splash.StartFrmForm.hWnd()));
    QCOMPARE(r.size(), QSize(274, 79));
    const QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
    QVERIFY(qAbs(r.left() - (desktop.width() - r.right() - 1)) <= 1);
    QVERIFY(qAbs(r.top() - (desktop.height() - r.bottom() - 1)) <= 1);
    QCOMPARE(splash.Label3.caption(), QStringLiteral("Kelvo Ver2.3"));
}

void StartFrmTest::creditsAreTheAboutWindowsAndFit_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("aboutCaption");  // the About window's line it repeats, at its end
    QTest::newRow("notice") << "Label1"
                            << "(C) 1994-1995 Taro Yamada" << designCaption(ABOUTSCR(), "Label2");
    QTest::newRow("author") << "Label2"
                            << "by Taro Yamada" << designCaption(ABOUTSCR(), "Label3");
}

// One author and one span of years in both windows, each line whole on its
// label in the font the label shows it in.
void StartFrmTest::creditsAreTheAboutWindowsAndFit()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, aboutCaption);
    StartFrm splash;
    const Label& line = splash.StartFrmForm.control<Label>(label);
    QCOMPARE(line.caption(), caption);
    QVERIFY2(aboutCaption.endsWith(caption), qPrintable(aboutCaption));
    const int textWidth = QFontMetrics(line.font()).horizontalAdvance(caption);
    QVERIFY2(textWidth <= line.widget()->width(),
             qPrintable(QStringLiteral("%1 px of text on %2 px").arg(textWidth).arg(line.widget()->width())));
}

void StartFrmTest::bevelIsRaised_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("top") << QPoint(100, 0) << white;
    QTest::newRow("top left") << QPoint(0, 0) << white;
    QTest::newRow("left") << QPoint(0, 40) << white;
    QTest::newRow("bottom left, where the left edge starts") << QPoint(0, 78) << white;
    QTest::newRow("top right, where the right edge starts") << QPoint(273, 0) << grey;
    QTest::newRow("right") << QPoint(273, 40) << grey;
    QTest::newRow("bottom") << QPoint(100, 78) << grey;
    QTest::newRow("margin inside the bevel") << QPoint(2, 40) << lightGrey;
    // The pen is 3 pixels wide, centred on the edge.
    QTest::newRow("top, the pen's inner row") << QPoint(100, 1) << white;
    QTest::newRow("left, the pen's inner column") << QPoint(1, 40) << white;
    QTest::newRow("right, the pen's inner column") << QPoint(272, 40) << grey;
    QTest::newRow("inside the right edge") << QPoint(271, 40) << lightGrey;
}

void StartFrmTest::bevelIsRaised()
{
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    StartFrm splash;
    splash.Show();
    const QImage image = splash.StartFrmForm.surface()->grab().toImage();
    QCOMPARE(image.size(), QSize(274, 79));
    QCOMPARE(image.pixelColor(pixel), colour);
}

// An active main window shown after the splash neither takes its place on
// top nor makes the splash give up its position.
void StartFrmTest::staysOnTopWithoutTakingTheActivation()
{
    QWidget other;
    other.setGeometry(400, 400, 300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    StartFrm splash;
    splash.Show();
    QWidget* window = splash.StartFrmForm.hWnd();
    const RECT placed = GetWindowRect(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->isVisible());
    QCOMPARE(QApplication::activeWindow(), &other);
    QCOMPARE(focusedWindow(), xWindow(&other));
    other.raise();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!window->isActiveWindow());
    QCOMPARE(GetWindowRect(window), placed);
}

void StartFrmTest::closesOnTheThirdTick()
{
    StartFrm splash;
    QVERIFY(!splash.Timer1.isEnabled());
    splash.Show();
    QCOMPARE(splash.Timer1.interval(), 1000);
    QVERIFY(splash.Timer1.isEnabled());
    emit splash.Timer1.timer();
    emit splash.Timer1.timer();
    QVERIFY(splash.isLoaded());
    QVERIFY(splash.StartFrmForm.hWnd()->isVisible());
    emit splash.Timer1.timer();
    QVERIFY(!splash.isLoaded());
    QVERIFY(!splash.StartFrmForm.hWnd()->isVisible());
    QVERIFY(!splash.Timer1.isEnabled());
}

void StartFrmTest::unloadClosesAnOpenSplashOnce()
{
    StartFrm splash;
    splash.Show();
    QSignalSpy unloads(&splash.StartFrmForm, &Form::unload);
    splash.Unload();
    splash.Unload();
    QCOMPARE(unloads.size(), 1);
    QVERIFY(!splash.isLoaded());
    QVERIFY(!splash.StartFrmForm.hWnd()->isVisible());
    QVERIFY(!splash.Timer1.isEnabled());
    // Closed, it is not loaded again: no second opening.
    RecordingScreenDrawing screen;
    splash.Show();
    QVERIFY(screen.calls.isEmpty());
    QVERIFY(!splash.isLoaded());
}

QTEST_MAIN(StartFrmTest)
#include "tst_startfrm.moc"
