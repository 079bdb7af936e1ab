// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview as the desktop will show it: the tiles of a tiled wallpaper,
// the seams between monitors and the parts no monitor shows, each compared
// pixel for pixel with a rendering of the desktop made here; and the names a
// screen reader gives the preview, the bitmap, the buttons and the label.

#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/dib/dibfixtures.h"
#include "platform/image/independentdecode.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTest>
#include <QWindow>

namespace {

// A screen that the preview shows at a quarter of its size exactly: 289
// pixels wide, and so 217 high.
const QSize quarterScreen(1156, 868);
// Screen pixels per preview pixel: 1156 / 4 = 289 and 868 / 4 = 217, both without a remainder.
constexpr int quarter = 4;

// 4 x 4 blocks of colours of their own, so each preview pixel shows one.
constexpr QSize blocksSize(44, 28);
// The 44 x 28 bitmap has 11 x 7 blocks. Red runs from 0 to 200 and green from 0 to 180, so no two
// blocks share a colour, and the blue of 200 keeps them all apart from the teal background.
QRgb blockColour(int x, int y)
{
    return qRgb(20 * (x / quarter), 30 * (y / quarter), 200);
}

QByteArray blocksBitmap()
{
    QList<QList<quint32>> rows;
    for (int y = 0; y < blocksSize.height(); ++y) {
        QList<quint32> row;
        // qRgb sets the alpha byte, which has no place in a 24-bit row, so it is masked off.
        for (int x = 0; x < blocksSize.width(); ++x)
            row.append(blockColour(x, y) & 0xFFFFFF);
        rows.append(row);
    }
    DibFixture f;
    f.width = blocksSize.width();
    f.height = blocksSize.height();
    f.bits = dibRows(rows, 24, true);
    return f.bytes();
}

// The Background colour that winIni writes, in the form QImage::pixel returns it.
constexpr QRgb teal = 0xFF008080;

// The chained arg calls fill the lowest numbered place left, so a path that itself held something
// like %2 would spoil the lines after it.
QByteArray winIni(const QString& wallpaper, QPoint origin, bool tiled)
{
    return QStringLiteral("[Desktop]\r\nWallPaper=%1\r\nWallPaperOriginX=%2\r\nWallPaperOriginY=%3\r\n"
                          "TileWallpaper=%4\r\n[colors]\r\nBackground=0 128 128\r\n")
        .arg(wallpaper)
        .arg(origin.x())
        .arg(origin.y())
        .arg(tiled ? 1 : 0)
        .toUtf8();
}

// The % of C++ keeps the sign of the value: -3 % 44 is -3. Adding 44 and taking the remainder
// again gives 41, the column that belongs there in the tile to the left. The divisor must be
// positive.
qint64 floorMod(qint64 value, qint64 divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

// The desktop's pixel at `at`, screen pixels: the bitmap once or tiled at
// the origin (0 centred, truncated), the colour elsewhere.
QRgb desktopPixel(QPoint at, QPoint profileOrigin, bool tiled)
{
    // A zero origin centres: (1156 - 44) / 2 = 556 across and (868 - 28) / 2 = 420 down. Each axis
    // is decided on its own.
    const auto axis = [](int origin, int screen, int bitmap) { return origin != 0 ? origin : (screen - bitmap) / 2; };
    const int ox = axis(profileOrigin.x(), quarterScreen.width(), blocksSize.width());
    const int oy = axis(profileOrigin.y(), quarterScreen.height(), blocksSize.height());
    qint64 x = at.x() - ox;
    qint64 y = at.y() - oy;
    // Wrapping brings every position into the bitmap, so a tiled desktop does not reach the
    // background colour below.
    if (tiled) {
        x = floorMod(x, blocksSize.width());
        y = floorMod(y, blocksSize.height());
    }
    if (x < 0 || y < 0 || x >= blocksSize.width() || y >= blocksSize.height())
        return teal;
    return blockColour(int(x), int(y));
}

// The preview of that desktop: each preview pixel shows the block under its
// quarter of the screen; preview pixels no monitor shows are hatched, and
// each monitor edge inside the preview inverts the pixels just past it.
QImage expectedPreview(QSize size, QPoint profileOrigin, bool tiled, const QList<QRect>& monitors)
{
    QImage image(size, QImage::Format_RGB32);
    // Seams are collected here first and inverted once at the end. Two monitors that touch share
    // an edge, and inverting it for each of them would give the old colour back.
    std::vector<char> seams(size_t(size.width()) * size_t(size.height()));
    const auto seam = [&](int x, int y) -> char& { return seams[size_t(y) * size_t(size.width()) + size_t(x)]; };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Samples the second of the four screen pixels in each direction. Blocks are 4 x 4 and
            // the origins compared here are multiples of four, so all 16 pixels under one preview
            // pixel lie in the same block and the choice of sample does not matter.
            const QPoint screen(x * quarter + 1, y * quarter + 1);
            const bool shown =
                std::any_of(monitors.begin(), monitors.end(), [&](const QRect& m) { return m.contains(screen); });
            // The hatch is grey on every fourth diagonal and black between: (0, 0), (3, 1) and (4,
            // 0) are grey, (1, 0) is black.
            const QRgb hatch = (x + y) % 4 == 0 ? qRgb(128, 128, 128) : qRgb(0, 0, 0);
            image.setPixel(x, y, shown ? desktopPixel(screen, profileOrigin, tiled) : hatch);
        }
    }
    for (const QRect& m : monitors) {
        // The monitors' places and sizes must divide by four, or the division would round and the
        // seam would fall elsewhere than in the preview.
        const QRect p(m.topLeft() / quarter, m.size() / quarter);
        // The left edge and the column just past the right one. For monitors 580 and 576 wide
        // these are 0 and 145, then 145 and 289: the bounds on x drop 0 and 289, the preview's own
        // edges, and 145 is marked twice with the same effect as once.
        for (const int x : {p.left(), p.left() + p.width()}) {
            for (int y = p.top(); x > 0 && x < size.width() && y <= p.bottom(); ++y)
                seam(x, y) = 1;
        }
        // The same for rows. A second monitor 640 high ends at preview row 160, which is marked
        // only across that monitor's own columns.
        for (const int y : {p.top(), p.top() + p.height()}) {
            for (int x = p.left(); y > 0 && y < size.height() && x <= p.right(); ++x)
                seam(x, y) = 1;
        }
    }
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Flips the three colours and leaves alpha alone. It works on the finished picture, so
            // hatched pixels are inverted like the others.
            if (seam(x, y) != 0)
                image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFF);
        }
    }
    return image;
}

// Every accessible object under `root`, depth first.
QList<QAccessibleInterface*> accessibleTree(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> found{root};
    for (int i = 0; i < root->childCount(); ++i) {
        // A child without an interface is passed over, so the list holds no null pointer.
        if (QAccessibleInterface* child = root->child(i))
            found += accessibleTree(child);
    }
    return found;
}

QAccessibleInterface* accessible(const Control& control)
{
    return QAccessible::queryAccessibleInterface(control.widget());
}

// A call answered by this very process (its accessibility bridge): waited
// for with the event loop running, until it is answered or times out.
QDBusMessage waitedCall(const QDBusConnection& bus, const QDBusMessage& call)
{
    // A blocking call would stop the event loop that has to produce the answer in this same
    // process. After 5000 ms the pending call finishes with an error instead.
    QDBusPendingCallWatcher pending(bus.asyncCall(call, 5000));
    QEventLoop loop;
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The loop is entered only while the answer is still due; it ends through the watcher's
    // finished signal.
    if (!pending.isFinished())
        loop.exec();
    return pending.reply();
}

// An object on the accessibility bus: its bus name and path.
using AtSpiObject = QPair<QString, QDBusObjectPath>;

QList<AtSpiObject> atSpiChildren(const QDBusConnection& bus, const AtSpiObject& object)
{
    const QDBusMessage reply =
        waitedCall(bus, QDBusMessage::createMethodCall(object.first, object.second.path(),
                                                       QStringLiteral("org.a11y.atspi.Accessible"),
                                                       QStringLiteral("GetChildren")));
    QList<AtSpiObject> children;
    // An error or a timeout counts as having no children, so a walk over the bus goes on without
    // that object.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    // The answer is an array of structures, each a bus name and an object path, and has to be
    // unpacked in that order.
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        AtSpiObject child;
        list.beginStructure();
        list >> child.first >> child.second;
        list.endStructure();
        children.append(child);
    }
    list.endArray();
    return children;
}

// Reads one property through the standard D-Bus Properties interface, which wants the interface
// name before the property's. The value comes back wrapped in a variant.
QString atSpiText(const QDBusConnection& bus, const AtSpiObject& object, const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        object.first, object.second.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.atspi.Accessible") << property;
    const QDBusMessage reply = waitedCall(bus, get);
    // An answer that holds no variant ends as an empty string, so callers cannot tell a failed
    // read from an empty text.
    return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

// Name and description of every object under `object`, depth first.
QList<QPair<QString, QString>> atSpiTexts(const QDBusConnection& bus, const AtSpiObject& object, int depth = 0)
{
    QList<QPair<QString, QString>> texts{
        {atSpiText(bus, object, QStringLiteral("Name")), atSpiText(bus, object, QStringLiteral("Description"))}};
    // Objects at depth 12 are still read but not entered. The limit ends the walk even if the tree
    // on the bus should lead back into itself.
    for (const AtSpiObject& child : depth < 12 ? atSpiChildren(bus, object) : QList<AtSpiObject>())
        texts += atSpiTexts(bus, child, depth + 1);
    return texts;
}

}  // namespace

class PreviewDesktop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void previewShowsTheDesktop_data();
    void previewShowsTheDesktop();
    void dragMovesEveryTile();
    void displayMonitorsAreTheDesktops();
    void accessibleNamesGiveTheOrigin_data();
    void accessibleNamesGiveTheOrigin();
    void buttonsAndLabelReachAScreenReader();
    void screenReaderReadsTheNamesThroughAtSpi();

private:
    // An empty monitor list stands for one monitor that covers the whole screen.
    void load(QPoint origin, bool tiled, const QList<QRect>& monitors = {});
    // Grabs the preview together with its child widgets, so the bitmap and the monitor marks are
    // part of the image compared.
    [[nodiscard]] QImage shownPreview() const { return w->Back_Screen.widget()->grab().toImage(); }
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    std::unique_ptr<RecordingDesktop> desktop;
    // Kept as a member because the metrics must last as long as the window that load makes. It
    // stays null in the test that reads the real display.
    std::unique_ptr<ScopedScreenMetrics> screen;
    std::unique_ptr<MainWindow> w;
    QString bitmap;
};

void PreviewDesktop::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    boxes = std::make_unique<RecordingMessageBoxes>();
    desktop = std::make_unique<RecordingDesktop>(quarterScreen);
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
    bitmap = windows->filePath(QStringLiteral("blocks.bmp"));
    writeBytes(bitmap, blocksBitmap());
}

void PreviewDesktop::cleanup()
{
    // The window is destroyed before the metrics, so it does not outlive the screen it was laid
    // out for.
    w.reset();
    screen.reset();
    desktop.reset();
    boxes.reset();
    windows.reset();
}

void PreviewDesktop::load(QPoint origin, bool tiled, const QList<QRect>& monitors)
{
    // Screen, monitors and profile all have to be in place before the window is made and Form_Load
    // lays out the preview.
    screen = std::make_unique<ScopedScreenMetrics>(ScreenMetrics{quarterScreen, 15, 15, {}, monitors});
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(bitmap, origin, tiled));
    w = std::make_unique<MainWindow>();
    w->Form_Load();
    w->STARTFRM.Unload();
}

void PreviewDesktop::previewShowsTheDesktop_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<QList<QRect>>("monitors");  // empty: one, the whole screen
    const QList<QRect> one;
    // Side by side, top-aligned, the second shorter: below it no monitor shows.
    const QList<QRect> two{{0, 0, 580, 868}, {580, 0, 576, 640}};
    QTest::newRow("tiled at (8,12)") << QPoint(8, 12) << true << one;
    QTest::newRow("tiled, centred") << QPoint(0, 0) << true << one;
    QTest::newRow("tiled, centred across, 40 down") << QPoint(0, 40) << true << one;
    // The first tile starts off the screen, so the tiling has to be right for negative distances
    // too.
    QTest::newRow("tiled, partly off to the left and top") << QPoint(-20, -8) << true << one;
    // 1100 is 25 * 44 and 840 is 30 * 28, so the tiles must also run back to the left and up from
    // the origin, to the screen's first pixel.
    QTest::newRow("tiled from far right and below") << QPoint(1100, 840) << true << one;
    QTest::newRow("once at (8,12)") << QPoint(8, 12) << false << one;
    // The single copy covers x 560 to 603 and y 620 to 647. It crosses both the seam at 580 and
    // the second monitor's lower end at 640.
    QTest::newRow("once, two monitors") << QPoint(560, 620) << false << two;
    QTest::newRow("tiled, two monitors") << QPoint(-20, 12) << true << two;
    // The first monitor begins 100 pixels down, so the part no monitor shows lies above it, at the
    // preview's top left.
    QTest::newRow("tiled, two monitors, the second lower")
        << QPoint(0, 0) << true << QList<QRect>{{0, 100, 580, 768}, {580, 0, 576, 868}};
}

void PreviewDesktop::previewShowsTheDesktop()
{
    QFETCH(QPoint, origin);
    QFETCH(bool, tiled);
    QFETCH(QList<QRect>, monitors);
    load(origin, tiled, monitors);
    // Checked first, because the expected picture is made for exactly 289 x 217 pixels.
    QCOMPARE(w->Back_Screen.widget()->size(), quarterScreen / quarter);
    // The rendering needs at least one monitor, or it would hatch everything; an empty list is
    // therefore replaced by the whole screen.
    const QImage expected =
        expectedPreview(quarterScreen / quarter, origin, tiled,
                        monitors.isEmpty() ? QList<QRect>{QRect(QPoint(), quarterScreen)} : monitors);
    const QString difference = firstDifference(shownPreview(), expected, 0);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // One copy draws nothing beneath the bitmap, one monitor nothing over it.
    QCOMPARE(w->Back_Screen.picture().isNull(), !tiled);
    // The marks are a widget of their own over the bitmap, and stay hidden when there is a single
    // monitor.
    QCOMPARE(!w->Back_Screen.widget()->findChild<QWidget*>(QStringLiteral("PreviewMarks"))->isHidden(),
             !monitors.isEmpty());
    const QString description = accessible(w->Back_Screen)->text(QAccessible::Description);
    // The rows that name monitors name two, and both leave a part of the screen uncovered. So the
    // description must give the count of two and speak of the hatching in exactly those rows.
    QCOMPARE(description.contains(QStringLiteral("モニターは 2 台")), !monitors.isEmpty());
    QCOMPARE(description.contains(QStringLiteral("網掛け")), !monitors.isEmpty());
}

// The bitmap dragged with the mouse takes every tile with it.
void PreviewDesktop::dragMovesEveryTile()
{
    load(QPoint(8, 12), true);
    QVERIFY(QTest::qWaitForWindowExposed(w->KELVOIN.hWnd()));
    QVERIFY(waitUntilQtKnowsThePlace(w->KELVOIN.hWnd()));
    QWindow* window = w->KELVOIN.hWnd()->windowHandle();
    // On the preview the bitmap is just 11 x 7 pixels, so the grip has to be a small offset to hit
    // it.
    const QPoint press = w->BmpPicture.widget()->mapTo(w->KELVOIN.hWnd(), QPoint(3, 2));
    const QPoint release = w->Back_Screen.widget()->mapTo(w->KELVOIN.hWnd(), QPoint(150, 100));
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QTest::mouseMove(window, release);
    QTest::mouseRelease(window, Qt::LeftButton, {}, release);
    // The drop point less the grip, times the four screen pixels in each preview pixel: (147 * 4,
    // 98 * 4) = (588, 392).
    const QPoint moved((150 - 3) * quarter, (100 - 2) * quarter);
    QCOMPARE(QPoint(w->OriginX, w->OriginY), moved);
    // The press gave the preview the keyboard, and its focus mark on the
    // bitmap's outline is no part of the desktop's picture.
    w->OK_Button.widget()->setFocus();
    const QImage expected = expectedPreview(quarterScreen / quarter, moved, true, {QRect(QPoint(), quarterScreen)});
    // Tried repeatedly, because the repaint without the focus mark comes through the event loop.
    QTRY_VERIFY2(firstDifference(shownPreview(), expected, 0).isEmpty(),
                 qPrintable(firstDifference(shownPreview(), expected, 0)));
}

// The monitors the preview draws are those of the display; on the display
// with two monitors of different sizes the seam lies at the first one's edge.
void PreviewDesktop::displayMonitorsAreTheDesktops()
{
    QList<QRect> display;
    for (const Monitor& m : x11Monitors())
        display.append(m.geometry);
    // No test metrics are set here, so these are the monitors of the real display.
    QList<QRect> shown = TheScreen().monitors();
    const auto byPlace = [](const QRect& a, const QRect& b) {
        return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    };
    // Both lists are put in order of place, left to right and then down, since the two sources may
    // list the monitors differently.
    std::sort(display.begin(), display.end(), byPlace);
    std::sort(shown.begin(), shown.end(), byPlace);
    QCOMPARE(shown, display);
    // One monitor has no seam, so comparing the lists is all there is to check.
    if (display.size() < 2)
        return;
    // Without a wallpaper the preview is plain teal, and a seam shows as its inverse.
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(QStringLiteral("(なし)"), {}, false));
    w = std::make_unique<MainWindow>();
    w->Form_Load();
    w->STARTFRM.Unload();
    const QImage preview = shownPreview();
    const QRect first = display.at(0);
    // Preview pixels per screen pixel. The desktop's width is taken from the right edge of the
    // last monitor in the sorted list, which therefore has to be the one reaching furthest right.
    const double scale = double(preview.width()) / (display.last().x() + display.last().width());
    const int seam = qRound((first.x() + first.width()) * scale);
    // The alpha byte is forced on before comparing, so only the colours count. Inverted, teal
    // becomes 0xFFFF7F7F.
    QCOMPARE(preview.pixel(seam, 1) | 0xFF000000, teal ^ 0x00FFFFFF);
    // Two pixels to either side of the seam must be untouched, so the mark is a thin line and not
    // a band.
    QCOMPARE(preview.pixel(seam - 2, 1) | 0xFF000000, teal);
    QCOMPARE(preview.pixel(seam + 2, 1) | 0xFF000000, teal);
}

void PreviewDesktop::accessibleNamesGiveTheOrigin_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<QString>("originText");
    QTest::newRow("placed") << QPoint(37, -12) << false << QStringLiteral("X=37、Y=-12");
    // An axis of 0 is spoken with "中央", centred, after it, since the number alone would sound like
    // the screen's edge.
    QTest::newRow("centred across, tiled") << QPoint(0, 40) << true << QStringLiteral("X=0（中央）、Y=40");
}

void PreviewDesktop::accessibleNamesGiveTheOrigin()
{
    QFETCH(QPoint, origin);
    QFETCH(bool, tiled);
    QFETCH(QString, originText);
    load(origin, tiled);
    QAccessibleInterface* preview = accessible(w->Back_Screen);
    QAccessibleInterface* picture = accessible(w->BmpPicture);
    // Either pointer is null if the widget has no accessible interface, and the lines below would
    // then crash instead of failing.
    QVERIFY(preview && picture);
    QCOMPARE(preview->text(QAccessible::Name),
             QStringLiteral("デスクトップのプレビュー（壁紙の原点 %1）").arg(originText));
    QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("壁紙（原点 %1）").arg(originText));
    QVERIFY2(preview->text(QAccessible::Description).contains(QStringLiteral("壁紙の原点は %1 です。").arg(originText)),
             qPrintable(preview->text(QAccessible::Description)));
    // "並べて" tells that the wallpaper is tiled and must be missing when it is shown once.
    QCOMPARE(preview->text(QAccessible::Description).contains(QStringLiteral("並べて")), tiled);
    QVERIFY(preview->text(QAccessible::Description).contains(QStringLiteral("1156×868")));
    const QString about = picture->text(QAccessible::Description);
    QVERIFY2(about.contains(bitmap) && about.contains(QStringLiteral("44×28")) &&
                 about.contains(QStringLiteral("原点は %1 です。").arg(originText)),
             qPrintable(about));

    // Centred by the right button, the names follow.
    w->CentreAndApply();
    // Waits for the new name, as it need not be there when the call returns.
    QTRY_COMPARE(picture->text(QAccessible::Name), QStringLiteral("壁紙（原点 X=0（中央）、Y=0（中央））"));
}

// Each control a user acts on or reads is in the window's accessible tree
// with its role and its caption as the screen reader says it.
void PreviewDesktop::buttonsAndLabelReachAScreenReader()
{
    load(QPoint(37, 12), false);
    QVERIFY(QTest::qWaitForWindowExposed(w->KELVOIN.hWnd()));
    // The walk starts at the top window, so a control counts only if a screen reader could reach
    // it from there, not merely because it has an interface.
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(w->KELVOIN.hWnd());
    QVERIFY(top);
    QList<QPair<QAccessible::Role, QString>> seen;
    for (QAccessibleInterface* item : accessibleTree(top))
        seen.append({item->role(), item->text(QAccessible::Name)});
    // Written out in full with the blanks in front of the numbers, which independently fixes the
    // label's exact text.
    const QString label = QStringLiteral("WallPapar\n  Origin\n    X= 37\n    Y= 12");
    // The buttons and the label must have fixed roles. For the preview and the bitmap the role is
    // taken from the control itself, so there the check is on the name and on being in the tree.
    const QList<QPair<QAccessible::Role, QString>> wanted{
        {QAccessible::Button, QStringLiteral("Ok Position")},
        {QAccessible::Button, QStringLiteral("Exit")},
        {QAccessible::StaticText, label},
        {accessible(w->Back_Screen)->role(), QStringLiteral("デスクトップのプレビュー（壁紙の原点 X=37、Y=12）")},
        {accessible(w->BmpPicture)->role(), QStringLiteral("壁紙（原点 X=37、Y=12）")},
    };
    for (const auto& item : wanted)
        QVERIFY2(seen.contains(item), qPrintable(item.second));
    QCOMPARE(accessible(w->OK_Button)->text(QAccessible::Name), QStringLiteral("Ok Position"));
}

// A screen reader reads the same names through AT-SPI, where the session
// bus brings up the accessibility bus (tst_previewdesktop_atspi).
void PreviewDesktop::screenReaderReadsTheNamesThroughAtSpi()
{
    // The accessibility bus is separate from the session bus, which only gives out its address.
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    // Without the variable Qt may leave its accessibility bridge off while no screen reader runs,
    // and there would be nothing to read. The test is then skipped, not failed.
    if (address.type() != QDBusMessage::ReplyMessage || qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QSKIP("no accessibility bus on this session");
    // A connection of its own, so that the reading goes over the bus as another program's would.
    const QDBusConnection bus =
        QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("kelvo-atspi-reader"));
    QVERIFY(bus.isConnected());
    load(QPoint(37, 12), true);
    // The children of the registry's root are the applications that have announced themselves.
    const AtSpiObject registry(QStringLiteral("org.a11y.atspi.Registry"),
                               QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root")));
    // Other programs may be on the same bus, so the application is recognised by an object whose
    // name begins like the bitmap's. The list is empty as long as none is found.
    const auto kelvoTexts = [&] {
        for (const AtSpiObject& application : atSpiChildren(bus, registry)) {
            QList<QPair<QString, QString>> texts = atSpiTexts(bus, application);
            const auto named = [](const QPair<QString, QString>& t) {
                return t.first.startsWith(QStringLiteral("壁紙（"));
            };
            if (std::any_of(texts.begin(), texts.end(), named))
                return texts;
        }
        return QList<QPair<QString, QString>>();
    };
    QList<QPair<QString, QString>> texts;
    // The window may reach the registry some time after it is loaded, so the search is repeated
    // for up to ten seconds. The assignment inside the condition keeps the texts for the checks
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(!(texts = kelvoTexts()).isEmpty(), 10000);
    const QString origin = QStringLiteral("X=37、Y=12");
    // Name and description must belong to the same object; the two texts found on different
    // objects do not count.
    const auto has = [&](const QString& name, const QString& inDescription) {
        return std::any_of(texts.begin(), texts.end(), [&](const QPair<QString, QString>& t) {
            return t.first == name && t.second.contains(inDescription);
        });
    };
    QVERIFY(has(QStringLiteral("デスクトップのプレビュー（壁紙の原点 %1）").arg(origin),
                QStringLiteral("壁紙の原点は %1 です。").arg(origin)));
    QVERIFY(has(QStringLiteral("壁紙（原点 %1）").arg(origin), QStringLiteral("原点は %1 です。").arg(origin)));
    // Every description contains an empty text, so for the buttons and the label just the name is
    // checked.
    QVERIFY(has(QStringLiteral("Ok Position"), QString()));
    QVERIFY(has(QStringLiteral("Exit"), QString()));
    QVERIFY(has(QStringLiteral("WallPapar\n  Origin\n    X= 37\n    Y= 12"), QString()));
}

// Supplies main with a QApplication, which the widgets need; the moc code for the class above must
// follow in this source file.
QTEST_MAIN(PreviewDesktop)
#include "tst_previewdesktop.moc"
