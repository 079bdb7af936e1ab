// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A minimized form as a desktop icon: the window withdrawn, the icon with the
// caption at the bottom left of the screen, clicks, double clicks and drags
// on it, closing while minimized, and the window manager's own minimize.

#include "forms/form.h"
#include "forms/iconicwindow.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

FormDesign iconDesign(const QString& icon = QString())
{
    FormDesign d;
    d.name = QStringLiteral("IconForm");
    d.caption = QStringLiteral("Kelvo");
    d.icon = icon;
    d.outerTwips = QSizeF(4500, 3000);
    return d;
}

constexpr int cornerSlack = 8;  // "a few pixels in from the corner"

}  // namespace

// Each test builds its own form with showForm(), since the designs differ, and then puts it away
// with minimize(). Places on the screen are read through frameOnScreen() and not from Qt, whose
// idea of them can trail the window manager's.
class FormWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void minimizedFormIsItsIconAtTheBottomLeft();
    void captionUnderTheIconFollowsTheForm_data();
    void captionUnderTheIconFollowsTheForm();
    void mouseOnTheIcon_data();
    void mouseOnTheIcon();
    void closingWhileMinimizedUnloadsOnce();
    void windowManagerMinimizeGivesTheIcon();
    void iconShowsTheFormsIcon_data();
    void iconShowsTheFormsIcon();

private:
    // The cast is unchecked and holds as long as the form's iconic window is an IconicWindow.
    [[nodiscard]] IconicWindow* icon() const { return static_cast<IconicWindow*>(form->iconicWindow()); }
    void showForm(const FormDesign& design);
    void minimize();
    void iconInPlace();
    // Where the icon itself is on the screen, as the server has it.
    [[nodiscard]] QPoint iconCentre() const { return frameOnScreen(icon()).topLeft() + icon()->iconRect().center(); }
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<Form> form;
};

void FormWindows::init()
{
    // Just the directory: a test may have to write an icon file into it before the form is built.
    windows = std::make_unique<TemporaryWindowsDir>();
}

void FormWindows::cleanup()
{
    // The form goes first, while the directory it was built with still exists.
    form.reset();
    windows.reset();
}

void FormWindows::showForm(const FormDesign& design)
{
    form = std::make_unique<Form>(design);
    // Moved before it is shown, so that the window comes up at this place and a restored form has
    // a position to go back to.
    form->move(1500, 1200);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
}

void FormWindows::minimize()
{
    form->setWindowState(vbMinimized);
    iconInPlace();
}

// Until the icon is in its place: a window manager places it after it shows.
void FormWindows::iconInPlace()
{
    QVERIFY(QTest::qWaitForWindowExposed(icon()));
    // Settled means two readings 50 ms apart that agree and are not at (0, 0), which is taken for
    // a window not placed yet. An icon read at (0, 0) and then at (4, 700) fails this round; the
    // next, with (4, 700) twice, passes.
    QVERIFY(waitFor([this] {
        const QRect before = frameOnScreen(icon());
        QTest::qWait(50);
        return before.topLeft() != QPoint(0, 0) && frameOnScreen(icon()) == before;
    }));
}

void FormWindows::minimizedFormIsItsIconAtTheBottomLeft()
{
    showForm(iconDesign());
    // Taken before minimizing, for the check at the end that restoring brings the window back to
    // the same spot.
    const QPoint placed = form->hWnd()->pos();
    minimize();
    QCOMPARE(form->windowState(), vbMinimized);
    QVERIFY(!form->hWnd()->isVisible());
    QVERIFY(icon()->isVisible());
    QCOMPARE(icon()->captionLines(), QStringList{QStringLiteral("Kelvo")});
    // The available area leaves out panels and taskbars, so the corner meant is that of the free
    // part of the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect at = frameOnScreen(icon());
    QVERIFY2(at.left() >= area.left() && at.left() - area.left() <= cornerSlack,
             qPrintable(QString::number(at.left())));
    // Both bottoms are the last row inside their rectangle, so an icon touching the edge gives 0.
    // With an area ending at row 1079 and an icon at 1075 the gap is 4, within the slack of 8.
    QVERIFY2(at.bottom() <= area.bottom() && area.bottom() - at.bottom() <= cornerSlack,
             qPrintable(QString::number(at.bottom())));
    // The caption sits under the icon, both inside the icon's window.
    QVERIFY(icon()->rect().contains(icon()->iconRect()));
    QVERIFY(icon()->rect().contains(icon()->captionRect()));
    QVERIFY(icon()->captionRect().top() > icon()->iconRect().bottom());

    form->setWindowState(vbNormal);
    QCOMPARE(form->windowState(), vbNormal);
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
    QVERIFY(!icon()->isVisible());
    QCOMPARE(form->hWnd()->pos(), placed);
}

void FormWindows::captionUnderTheIconFollowsTheForm_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("elided");
    QTest::newRow("one word") << "Kelvo" << 1 << false;
    QTest::newRow("two short lines") << "Kelvo Kelvo Kelvo" << 2 << false;
    // A caption that needs more than two lines is cut to two, and the second ends in an ellipsis.
    QTest::newRow("a long file name") << "/home/ann/pictures/a wallpaper with a very long name.bmp" << 2 << true;
    QTest::newRow("Japanese") << "壁紙の設定をするプログラムの名前はとても長い" << 2 << true;
    QTest::newRow("empty: the icon alone") << "" << 0 << false;
}

void FormWindows::captionUnderTheIconFollowsTheForm()
{
    QFETCH(QString, caption);
    QFETCH(int, lines);
    QFETCH(bool, elided);
    showForm(iconDesign());
    minimize();
    // Set while the icon is already showing, so the icon has to lay out its caption again.
    form->setCaption(caption);
    const QStringList shown = icon()->captionLines();
    QCOMPARE(shown.size(), lines);
    // The title keeps the full caption even where the lines under the icon are shortened.
    QCOMPARE(icon()->windowTitle(), caption);
    // Measured with the icon's own font; another font would give widths that say nothing about
    // what fits.
    const QFontMetrics metrics(icon()->font());
    for (const QString& line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= icon()->width(), qPrintable(line));
    // An empty caption gives an empty list, and last() may not be called on one.
    if (lines > 0) {
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), elided);
        QVERIFY(icon()->captionRect().height() >= lines * metrics.height());
    }
    // A line break stands in for one space, so joining the lines with spaces gives the caption
    // back: two lines from "Kelvo Kelvo Kelvo" still hold its three words. With no lines the join
    // is empty, as the caption is.
    if (!elided)
        QCOMPARE(shown.join(QLatin1Char(' ')), caption);
    // A taller or shorter icon stays at the corner.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Polled, because a new height also means a new top, and the window manager may carry that out
    // a little later.
    QVERIFY(waitFor([&] {
        const int bottom = frameOnScreen(icon()).bottom();
        return bottom <= area.bottom() && area.bottom() - bottom <= cornerSlack;
    }));
}

void FormWindows::mouseOnTheIcon_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("state");
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("click") << "click" << 1 << vbMinimized << QPoint();
    // The first click of the two counts as one; the second never does.
    QTest::newRow("double click restores") << "double click" << 1 << vbNormal << QPoint();
    // Twenty pixels to the right and twelve up; upward because the icon already rests near the
    // bottom edge.
    QTest::newRow("drag moves the icon") << "drag" << 0 << vbMinimized << QPoint(20, -12);
    QTest::newRow("right click") << "right click" << 0 << vbMinimized << QPoint();
}

void FormWindows::mouseOnTheIcon()
{
    QFETCH(QString, action);
    QFETCH(int, clicks);
    QFETCH(int, state);
    QFETCH(QPoint, moved);
    showForm(iconDesign());
    minimize();
    // Made after minimizing, so that it counts nothing but what the pointer does.
    QSignalSpy clicked(form.get(), &Form::iconClicked);
    // The user's own pointer, at the icon where the server has it: a window
    // manager places the icon before Qt hears of it.
    const QPoint before = frameOnScreen(icon()).topLeft();
    const QPoint at = iconCentre();
    if (action == QLatin1String("click"))
        QVERIFY(realClick(at));
    else if (action == QLatin1String("double click"))
        QVERIFY(realClick(at, Qt::LeftButton, 2));
    else if (action == QLatin1String("right click"))
        QVERIFY(realClick(at, Qt::RightButton));
    else
        QVERIFY(realDrag(at, at + moved));
    // Read without waiting, so the pointer helpers have to return after the form has dealt with
    // the events, not before.
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(form->windowState(), state);
    QCOMPARE(form->hWnd()->isVisible(), state == vbNormal);
    QCOMPARE(icon()->isVisible(), state == vbMinimized);
    // Of the four rows this is the plain click: the double click ends in the normal state, and the
    // other two count no clicks.
    if (clicks == 1 && state == vbMinimized) {
        // The click opens the system menu beside the icon, wherever the window manager put it.
        QMenu* menu = nullptr;
        // The menu must be exposed, not merely created, before its frame on the screen means
        // anything.
        QVERIFY(waitFor([&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
        }));
        const QRect popup = frameOnScreen(menu);
        const QRect place = frameOnScreen(icon());
        // Closed once its place is read and before the check, so a failure leaves no popup open.
        menu->close();
        // The menu's left edge lines up with the icon's and its last row lies just above the
        // icon's first: a menu ending at row 699 over an icon starting at 700 gives 699 + 1 - 700
        // = 0. Two pixels either way are allowed.
        QVERIFY2(qAbs(popup.left() - place.left()) <= 2 && qAbs(popup.bottom() + 1 - place.top()) <= 2,
                 qPrintable(QStringLiteral("menu %1,%2 icon %3,%4")
                                .arg(popup.left())
                                .arg(popup.bottom())
                                .arg(place.left())
                                .arg(place.top())));
    }
    // A restored form has no icon left to look for.
    if (state != vbMinimized)
        return;
    // For the clicks the expected move is (0, 0), so this also checks that a click does not shift
    // the icon.
    QVERIFY2(waitFor([&] { return frameOnScreen(icon()).topLeft() == before + moved; }),
             qPrintable(QStringLiteral("at %1,%2").arg(frameOnScreen(icon()).x()).arg(frameOnScreen(icon()).y())));
    // The icon comes back where the user left it.
    form->setWindowState(vbNormal);
    minimize();
    QVERIFY(waitFor([&] { return frameOnScreen(icon()).topLeft() == before + moved; }));
}

void FormWindows::closingWhileMinimizedUnloadsOnce()
{
    showForm(iconDesign());
    // One list for both signals shows their order as well as how often each came.
    QStringList order;
    connect(form.get(), &Form::queryUnload, this, [&order] { order << QStringLiteral("queryUnload"); });
    connect(form.get(), &Form::unload, this, [&order] { order << QStringLiteral("unload"); });
    minimize();
    form->close();
    // The second close of an unloaded form must send neither signal again.
    form->close();
    QCOMPARE(order, QStringList({QStringLiteral("queryUnload"), QStringLiteral("unload")}));
    QVERIFY(form->isUnloaded());
    QVERIFY(!icon()->isVisible());
    QVERIFY(!form->hWnd()->isVisible());
    // An unloaded form stays gone.
    form->setWindowState(vbNormal);
    QVERIFY(!form->hWnd()->isVisible());
}

void FormWindows::windowManagerMinimizeGivesTheIcon()
{
    showForm(iconDesign());
    // As the manager's own button or a taskbar asks it; without a manager
    // only Qt can.
    if (windowManagerRuns())
        requestIconify(form->hWnd());
    else
        form->hWnd()->showMinimized();
    // The request goes by way of the window manager, so the form learns of it later.
    QTRY_COMPARE(form->windowState(), vbMinimized);
    QVERIFY(!form->hWnd()->isVisible());
    // Not minimize(): the form must have reached its icon without being told to by
    // setWindowState().
    iconInPlace();

    QVERIFY(realClick(iconCentre(), Qt::LeftButton, 2));
    QCOMPARE(form->windowState(), vbNormal);
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
    // Qt's own minimized flag has to be cleared too, as here the window was minimized from outside
    // the form.
    QVERIFY(!form->hWnd()->isMinimized());
    QVERIFY(!icon()->isVisible());
}

void FormWindows::iconShowsTheFormsIcon_data()
{
    QTest::addColumn<QString>("file");      // written into the Windows directory; "" for none
    QTest::addColumn<QString>("iconPath");  // the design's icon, with %1 for the Windows directory
    QTest::addColumn<QColor>("centre");
    QTest::newRow("an image file") << "red.png"
                                   << "%1/red.png" << QColor(Qt::red);
    // White at the centre marks the window glyph, the picture used when the design's icon is
    // absent or cannot be loaded.
    QTest::newRow("no icon: the window glyph") << ""
                                               << "" << QColor(Qt::white);
    QTest::newRow("missing file: the window glyph") << ""
                                                    << "%1/gone.png" << QColor(Qt::white);
    QTest::newRow("missing resource: the window glyph") << ""
                                                        << ":/nowhere/icon.png" << QColor(Qt::white);
}

void FormWindows::iconShowsTheFormsIcon()
{
    QFETCH(QString, file);
    QFETCH(QString, iconPath);
    QFETCH(QColor, centre);
    if (!file.isEmpty()) {
        // One colour all over, so the centre stays red at whatever size the icon is drawn.
        QImage red(32, 32, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(windows->filePath(file)));
    }
    // arg() warns when the text has no place marker, so the paths without %1 go through as they
    // are.
    showForm(iconDesign(iconPath.contains(QLatin1String("%1")) ? iconPath.arg(windows->path()) : iconPath));
    // Even with no icon or a missing file the window gets one, not a null icon.
    QVERIFY(!form->hWnd()->windowIcon().isNull());
    minimize();
    const QImage shown = icon()->grab().toImage();
    QCOMPARE(shown.pixelColor(icon()->iconRect().center()), centre);
}

QTEST_MAIN(FormWindows)
#include "tst_formwindows.moc"
