// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing on the screen of the suite's display through the screen's device
// context, and the stacking of topmost windows. The suite looks at the real
// screen; the pointer is driven with xdotool.

#include "support/testsupport.h"
#include "support/windowmanager.h"
#include "windowing/screendc.h"
#include "windowing/windowpos.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/x11/x11handles.h"

namespace {

// Draws on the screen's device context, obtained with GetDC(nullptr), then reads the result back
// from a grab of the whole screen, and moves windows with SetWindowPos to see where they land. The
// order of calls matters in the drawing tests: a drawing lasts only until ReleaseDC, so the grab
// is taken while the context is still held. The window tests compare stacking and keyboard focus
// with what the X server or the window manager reports, besides Qt's own view.
const QColor red(255, 0, 0);
const QColor black(0, 0, 0);
const QColor white(255, 255, 255);

// Window id 0 stands for the whole screen, so the image also holds what no widget of the test
// painted. The tests index it with screen coordinates, which fits while the primary screen starts
// at 0, 0 with a device pixel ratio of 1.
QImage screenImage()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// A white window under the drawing, so that what lies outside it is known.
class Backdrop : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setPalette(QPalette(white));
        setAutoFillBackground(true);
        // Covers each point the rectangle test expects to be white, such as 40, 30 and 200, 50,
        // whatever else is on the display.
        setGeometry(0, 0, 400, 300);
    }
};

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The move and the click go in one xdotool run, so the click falls where the pointer was just put.
// The call blocks until xdotool exits and processes no Qt events meanwhile; a caller has to let
// the event loop run before it can see the press.
void click(QPoint at)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

// The X windows of the screen, bottom first: the window manager's stacking
// list, or without one the root window's children.
QList<quintptr> windowsBottomToTop()
{
    // A window manager may wrap each window in a frame of its own, and then the root's children
    // are the frames, among which a widget's winId() would not be found. The manager's list names
    // the client windows themselves.
    if (windowManagerRuns()) {
        const QList<unsigned long> managed = stackingOrder();
        return QList<quintptr>(managed.begin(), managed.end());
    }
    const X11Display display(XOpenDisplay(nullptr));
    const std::optional<X11Tree> tree = x11QueryTree(display.get(), DefaultRootWindow(display.get()));
    // An empty list makes indexOf give -1 for both windows compared, and -1 > -1 is false, so a
    // failed query does not pass for the right order.
    return tree ? QList<quintptr>(tree->children.begin(), tree->children.end()) : QList<quintptr>();
}

}  // namespace

class ScreenDcTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, so no two rows share a directory.
    void init() { windowsDir_ = std::make_unique<TemporaryWindowsDir>(); }
    void cleanup() { windowsDir_.reset(); }

    void rectangleIsFilledAndOutlined_data();
    void rectangleIsFilledAndOutlined();
    void drawingGoesWithTheDeviceContext();
    void drawingTakesNoInput();
    void handlesAreCheckedNotFollowed();
    void topmostStaysAboveWindowsRaisedLater();
    void showingWithoutActivatingKeepsTheKeyboard_data();
    void showingWithoutActivatingKeepsTheKeyboard();
    void setWindowPosMovesAndSizesUnlessTold_data();
    void setWindowPosMovesAndSizesUnlessTold();

private:
    std::unique_ptr<TemporaryWindowsDir> windowsDir_;
};

void ScreenDcTest::rectangleIsFilledAndOutlined_data()
{
    QTest::addColumn<QRect>("rect");  // left, top, right, bottom as given
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QPoint>("outside");
    // A QRect made from two points gives back right() 40 and bottom() 30 unchanged; made from a
    // size it would give one less. Rectangle leaves out the right and bottom edges, so 39, 29 is
    // the last outlined pixel and 40, 30 still shows the backdrop.
    QTest::newRow("on screen") << QRect(QPoint(10, 20), QPoint(40, 30)) << QPoint(25, 25) << QPoint(39, 29)
                               << QPoint(40, 30);
    // Far beyond what the display's 16-bit coordinates can hold.
    QTest::newRow("reaching far off screen")
        << QRect(QPoint(-70000, -70000), QPoint(200, 100)) << QPoint(100, 50) << QPoint(199, 99) << QPoint(200, 50);
}

void ScreenDcTest::rectangleIsFilledAndOutlined()
{
    QFETCH(QRect, rect);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, corner);
    QFETCH(QPoint, outside);
    Backdrop backdrop;
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    HDC dc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH previous = SelectObject(dc, brush);
    QCOMPARE(Rectangle(dc, rect.left(), rect.top(), rect.right(), rect.bottom()), 1);
    const QImage screen = screenImage();
    QCOMPARE(screen.pixelColor(inside), red);
    QCOMPARE(screen.pixelColor(corner), black);
    QCOMPARE(screen.pixelColor(outside), white);
    (void)SelectObject(dc, previous);
    QCOMPARE(ReleaseDC(nullptr, dc), 1);
    QCOMPARE(DeleteObject(brush), 1);
}

void ScreenDcTest::drawingGoesWithTheDeviceContext()
{
    const QColor before = screenImage().pixelColor(60, 60);
    HDC dc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    (void)SelectObject(dc, brush);
    (void)Rectangle(dc, 50, 50, 70, 70);
    QCOMPARE(screenImage().pixelColor(60, 60), red);
    // The brush is still selected here. Releasing the context ends that selection, which is why
    // DeleteObject succeeds below without the old brush being put back.
    QCOMPARE(ReleaseDC(nullptr, dc), 1);
    QCOMPARE(screenImage().pixelColor(60, 60), before);
    QCOMPARE(DeleteObject(brush), 1);
}

// A click on the drawing reaches the window beneath it.
void ScreenDcTest::drawingTakesNoInput()
{
    PressCounter below;
    below.setGeometry(300, 300, 100, 100);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    HDC dc = GetDC(nullptr);
    (void)Rectangle(dc, 280, 280, 420, 420);
    click(below.geometry().center());
    // Released only after the click was sent, so the drawing still covered the window at that
    // moment. The press itself waits in the queue until QTRY_COMPARE runs the event loop.
    QCOMPARE(ReleaseDC(nullptr, dc), 1);
    QTRY_COMPARE(below.presses, 1);
}

void ScreenDcTest::handlesAreCheckedNotFollowed()
{
    QWidget window;
    QCOMPARE(GetDC(&window), nullptr);
    HDC dc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH stock = SelectObject(dc, brush);
    QCOMPARE(DeleteObject(brush), 0);  // still selected
    // Putting the first brush back returns the one it replaces, and frees that one for deletion.
    QCOMPARE(SelectObject(dc, stock), brush);
    QCOMPARE(ReleaseDC(nullptr, dc), 1);
    // From here on the handle is stale: a second release and a drawing call must both report 0
    // rather than use it. The brush is put through the same check by deleting it twice.
    QCOMPARE(ReleaseDC(nullptr, dc), 0);
    QCOMPARE(Rectangle(dc, 0, 0, 10, 10), 0);
    QCOMPARE(DeleteObject(brush), 1);
    QCOMPARE(DeleteObject(brush), 0);
}

void ScreenDcTest::topmostStaysAboveWindowsRaisedLater()
{
    QWidget topmost(nullptr, Qt::Window | Qt::FramelessWindowHint);
    topmost.setGeometry(100, 100, 200, 100);
    topmost.show();
    QVERIFY(QTest::qWaitForWindowExposed(&topmost));
    const RECT placed = GetWindowRect(&topmost);
    // The zeros for place and size must be ignored because of SWP_NOMOVE and SWP_NOSIZE; the
    // comparison with `placed` below would show a window moved to 0, 0.
    QCOMPARE(SetWindowPos(&topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE), 1);
    QWidget later;
    later.setGeometry(150, 120, 200, 100);
    later.show();
    later.raise();
    later.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&later));
    // The list runs bottom first, so the higher index is the window on top. It is retried because
    // a manager restacks in its own time.
    QTRY_VERIFY(windowsBottomToTop().indexOf(topmost.winId()) > windowsBottomToTop().indexOf(later.winId()));
    QCOMPARE(GetWindowRect(&topmost), placed);
    QVERIFY(!topmost.isActiveWindow());
}

void ScreenDcTest::showingWithoutActivatingKeepsTheKeyboard_data()
{
    QTest::addColumn<bool>("madeBefore");
    QTest::newRow("a window not made yet") << false;
    QTest::newRow("a window made before") << true;
}

// Under a window manager too: the window that had the keyboard keeps it.
void ScreenDcTest::showingWithoutActivatingKeepsTheKeyboard()
{
    QFETCH(bool, madeBefore);
    QWidget other;
    other.setGeometry(400, 400, 300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Qt may report the window active before the server's focus agrees, and the check at the end
    // reads the server.
    QVERIFY(waitFor([&other] { return focusedWindow() == xWindow(&other); }));
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Asking for the id creates the native window, so SetWindowPos meets one that exists but has
    // never been shown.
    if (madeBefore)
        window.winId();
    QCOMPARE(SetWindowPos(&window, HWND_TOP, 50, 60, 200, 100, SWP_NOACTIVATE | SWP_SHOWWINDOW), 1);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A manager could hand over the focus some time after the window appears; checking at once
    // would miss that.
    QTest::qWait(200);
    QCOMPARE(focusedWindow(), xWindow(&other));
    QCOMPARE(QApplication::activeWindow(), &other);
}

void ScreenDcTest::setWindowPosMovesAndSizesUnlessTold_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QRect>("expected");
    const QRect start(100, 100, 200, 100);
    // Written 0u because the column is unsigned and Qt Test insists that a value has exactly the
    // column's type.
    QTest::newRow("moved and sized") << 0u << QRect(50, 60, 300, 150);
    QTest::newRow("moved only") << SWP_NOSIZE << QRect(50, 60, 200, 100);
    QTest::newRow("sized only") << SWP_NOMOVE << QRect(100, 100, 300, 150);
    QTest::newRow("neither") << (SWP_NOMOVE | SWP_NOSIZE) << start;
}

void ScreenDcTest::setWindowPosMovesAndSizesUnlessTold()
{
    QFETCH(unsigned, flags);
    QFETCH(QRect, expected);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(SetWindowPos(&window, HWND_TOP, 50, 60, 300, 150, flags | SWP_NOACTIVATE | SWP_SHOWWINDOW), 1);
    const RECT r = GetWindowRect(&window);
    // RECT's right and bottom lie one past the last pixel, so plain differences give the size: 50,
    // 60, 350, 210 is 300 by 150.
    QCOMPARE(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), expected);
}

QTEST_MAIN(ScreenDcTest)
#include "tst_screendc.moc"
