// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview cursor: the hot spot marked in a picture, the cursor's planes
// from Kelvo's two cursor pictures, what each pair of plane bits shows, and
// the class cursor shared by the picture boxes.

#include "forms/picturebox.h"
#include "platform/cursor.h"
#include "services/cursor.h"
#include "support/testsupport.h"
#include "windowing/windowclass.h"

#include <QBitmap>
#include <QTest>

#include <memory>

namespace {

// Follows a cursor from picture to widget: FindHotSpot reads the marker, GetIconAndMask turns a
// picture into a bit plane, CreateCursor joins two planes, and MakeClassCursor gives the picture
// boxes the result as their common cursor. Planes are read with planeBit and finished cursors with
// shownAt. Boxes supplies picture boxes without a form around them. The class cursor outlives a
// single box, so the tests that set it put the previous one back.
const QString firstPicture = QStringLiteral(":/kelvo/mousepic1.xpm");
const QString secondPicture = QStringLiteral(":/kelvo/mousepic2.xpm");
// Qt::color1 is a set bit of a QBitmap: black in a cursor's bitmap, opaque in its mask.
const QRgb black = QColor(Qt::color1).rgb();

bool planeBit(const QByteArray& plane, int x, int y)
{
    // Rows follow one another and the leftmost pixel is a byte's highest bit. With 4 bytes to a
    // row, (9, 4) is byte 4 * 4 + 1 = 17, shifted right by 7 - 1 = 6.
    return (quint8(plane[y * planeRowBytes(32) + x / 8]) >> (7 - x % 8)) & 1;
}

QImage opaqueImage(QRgb colour, const QList<QPoint>& reds = {})
{
    // A 32-bit format lets setPixel store the colour as given; an indexed one would expect a
    // palette index.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    for (const QPoint& red : reds)
        image.setPixel(red, qRgb(255, 0, 0));
    return image;
}

// Black, white or transparent, as `cursor` shows the pixel.
enum class Shown { Black, White, Transparent };

Shown shownAt(const QCursor& cursor, int x, int y)
{
    // The mask is asked first, because the bitmap's bit says nothing about colour where the mask
    // is clear.
    if (cursor.mask().toImage().pixel(x, y) != black)
        return Shown::Transparent;
    return cursor.bitmap().toImage().pixel(x, y) == black ? Shown::Black : Shown::White;
}

}  // namespace

// Picture boxes as a form holds them.
class Boxes {
public:
    PictureBox& add(const QImage& picture = {})
    {
        // The running count gives each box its own name: Box0, Box1 and so on.
        auto* box = new PictureBox(QStringLiteral("Box%1").arg(count_++), &container_, &owner_);
        box->setPicture(picture);
        return *box;
    }
    QWidget& container() { return container_; }

private:
    QWidget container_;
    QObject owner_;
    int count_ = 0;
};

class Cursor : public QObject {
    Q_OBJECT

private slots:
    void init() { windowsDir_ = std::make_unique<TemporaryWindowsDir>(); }
    void cleanup() { windowsDir_.reset(); }
    void hotSpot_data();
    void hotSpot();
    void picturesGiveTheMouseOutline();
    void planeBitsShow_data();
    void planeBitsShow();
    void shortPlanesMakeNoCursor();
    void hotSpotBeyondTheCursorStaysInside();
    void classCursorIsSharedByThePictureBoxes();

private:
    std::unique_ptr<TemporaryWindowsDir> windowsDir_;
};

void Cursor::hotSpot_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<quint32>("backColor");
    QTest::addColumn<QPoint>("expected");
    const QRgb white = qRgb(255, 255, 255);
    // The hot spot lies one right of and one below the marker: (5 + 1, 3 + 1).
    QTest::newRow("marker at (5, 3)") << opaqueImage(white, {{5, 3}}) << 0x00FFFFFFu << QPoint(6, 4);
    // One right of column 31 runs past the row and wraps to column 0 of the next, so the row grows
    // by two in all: (0, 0 + 2).
    QTest::newRow("rightmost column (31, 0)") << opaqueImage(white, {{31, 0}}) << 0x00FFFFFFu << QPoint(0, 2);
    QTest::newRow("first pixel") << opaqueImage(white, {{0, 0}}) << 0x00FFFFFFu << QPoint(1, 1);
    // Later in reading order, not in this list: row 9 comes after row 1, so (20, 9) gives (21,
    // 10).
    QTest::newRow("two markers: the later wins")
        << opaqueImage(white, {{20, 9}, {2, 1}}) << 0x00FFFFFFu << QPoint(21, 10);
    QTest::newRow("no marker") << opaqueImage(white) << 0x00FFFFFFu << QPoint(0, 0);
    QTest::newRow("dark red is no marker") << opaqueImage(qRgb(128, 0, 0)) << 0x00FFFFFFu << QPoint(0, 0);
    QImage nearlyRed = opaqueImage(white);
    // Pure red is not required: 240, 16, 8 still counts, whereas 128, 0, 0 in the row above does
    // not.
    nearlyRed.setPixel(4, 0, qRgb(240, 16, 8));
    QTest::newRow("nearly pure red shows as the marker") << nearlyRed << 0x00FFFFFFu << QPoint(5, 1);
    QImage clear = opaqueImage(white);
    clear.setPixel(3, 2, qRgba(0, 0, 0, 0));
    // The box's colour has red in its lowest byte, so 0x000000FF is pure red. It shows through the
    // clear pixel at (3, 2), which then counts as the marker.
    QTest::newRow("transparent pixel on a red box") << clear << 0x000000FFu << QPoint(4, 3);
    // The box is red all over, yet without a picture there is nothing to search and the result is
    // (0, 0).
    QTest::newRow("no picture") << QImage() << 0x000000FFu << QPoint(0, 0);
}

void Cursor::hotSpot()
{
    QFETCH(QImage, picture);
    QFETCH(quint32, backColor);
    QFETCH(QPoint, expected);
    Boxes boxes;
    PictureBox& box = boxes.add(picture);
    box.setBackColor(backColor);
    QCOMPARE(FindHotSpot(box), expected);
}

void Cursor::picturesGiveTheMouseOutline()
{
    const QImage first(firstPicture);
    const QImage second(secondPicture);
    QCOMPARE(first.size(), QSize(32, 32));
    QCOMPARE(second.size(), QSize(32, 32));
    const QByteArray andPlane = GetIconAndMask(first);
    const QByteArray xorPlane = GetIconAndMask(second);
    // 32 rows of 4 bytes make 128.
    QCOMPARE(andPlane.size(), 128);
    QCOMPARE(xorPlane.size(), 128);

    // Starts null, which a union ignores, and grows by each opaque pixel to the smallest rectangle
    // around the shape.
    QRect outline;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor pixel = first.pixelColor(x, y);
            // In the AND plane a set bit keeps the screen, so it belongs to the transparent
            // pixels.
            QCOMPARE(planeBit(andPlane, x, y), pixel.alpha() == 0);
            // The XOR plane is clear but for the first pixel; the light grey shape in the second
            // picture sets no bit.
            QCOMPARE(planeBit(xorPlane, x, y), x == 0 && y == 0);
            if (pixel.alpha() != 0) {
                outline |= QRect(x, y, 1, 1);
                QVERIFY(pixel == QColor(Qt::black) || pixel == QColor(128, 128, 128));
                QCOMPARE(second.pixelColor(x, y), QColor(192, 192, 192));  // the same shape, light grey
            }
        }
    }
    QCOMPARE(outline, QRect(0, 0, 15, 23));

    Boxes boxes;
    QCOMPARE(FindHotSpot(boxes.add(first)), QPoint(0, 0));
    const HCURSOR cursor = CreateCursor(programInstance(), 0, 0, 32, 32, andPlane, xorPlane);
    QVERIFY(cursor);
    // Both planes have their bit set at (0, 0), and 0 + 0 is even, so the pixel shows black.
    QCOMPARE(shownAt(*cursor, 0, 0), Shown::Black);  // the inverting pixel, at an even place
    QCOMPARE(shownAt(*cursor, 2, 0), Shown::Black);  // the outline
    QCOMPARE(shownAt(*cursor, 7, 4), Shown::Black);  // between the buttons, dark grey in the picture
    QCOMPARE(shownAt(*cursor, 3, 4), Shown::Transparent);
    QCOMPARE(shownAt(*cursor, 31, 31), Shown::Transparent);
}

void Cursor::planeBitsShow_data()
{
    QTest::addColumn<bool>("andBit");
    QTest::addColumn<bool>("xorBit");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Shown>("shown");
    QTest::newRow("0 0: black") << false << false << QPoint(9, 4) << Shown::Black;
    QTest::newRow("0 1: white") << false << true << QPoint(9, 4) << Shown::White;
    QTest::newRow("1 0: screen") << true << false << QPoint(9, 4) << Shown::Transparent;
    // Both bits set mean inverting the screen, which bitmap and mask cannot express portably. A
    // chequer stands for it: 9 + 5 = 14 is even and black, 9 + 4 = 13 is odd and white.
    QTest::newRow("1 1 at an even place: black") << true << true << QPoint(9, 5) << Shown::Black;
    QTest::newRow("1 1 at an odd place: white") << true << true << QPoint(9, 4) << Shown::White;
}

void Cursor::planeBitsShow()
{
    QFETCH(bool, andBit);
    QFETCH(bool, xorBit);
    QFETCH(QPoint, at);
    QFETCH(Shown, shown);
    // Every other pixel the opposite pair, so that the pixel is not read from a neighbour.
    QByteArray andPlane(128, andBit ? '\0' : '\xFF');
    QByteArray xorPlane(128, xorBit ? '\0' : '\xFF');
    // For (9, 4) this is byte 17 and the bit 0x80 >> 1 = 0x40. A wanted 1 is then stored as 0x40
    // among zeros, a wanted 0 as 0xBF among ones.
    const int byte = at.y() * 4 + at.x() / 8;
    const char bit = char(0x80 >> (at.x() % 8));
    andPlane[byte] = char(andBit ? bit : ~bit);
    xorPlane[byte] = char(xorBit ? bit : ~bit);
    const HCURSOR cursor = CreateCursor(programInstance(), 3, 4, 32, 32, andPlane, xorPlane);
    QVERIFY(cursor);
    QCOMPARE(shownAt(*cursor, at.x(), at.y()), shown);
    // Two different values, neither of them 0, so that swapped or dropped coordinates would show.
    QCOMPARE(cursor->hotSpot(), QPoint(3, 4));
}

void Cursor::shortPlanesMakeNoCursor()
{
    const QByteArray full(128, '\0');
    // Complete planes work, so each refusal below comes from the one argument changed: a byte
    // short, an empty plane, a width of 0.
    QVERIFY(CreateCursor(programInstance(), 0, 0, 32, 32, full, full));
    QVERIFY(!CreateCursor(programInstance(), 0, 0, 32, 32, full.left(127), full));
    QVERIFY(!CreateCursor(programInstance(), 0, 0, 32, 32, full, QByteArray()));
    QVERIFY(!CreateCursor(programInstance(), 0, 0, 0, 32, full, full));
}

// A marker at the end of the picture's last row gives row 33 by the hot-spot
// rule; an X cursor needs its hot spot inside it.
void Cursor::hotSpotBeyondTheCursorStaysInside()
{
    Boxes boxes;
    PictureBox& first = boxes.add(opaqueImage(qRgb(255, 255, 255), {{31, 31}}));
    QCOMPARE(FindHotSpot(first), QPoint(0, 33));
    PictureBox& preview = boxes.add();
    // One picture serves for both planes, since only the hot spot matters here. Row 33 is brought
    // back to 31, the last row of the cursor.
    const HCURSOR previous = MakeClassCursor(preview.widget(), first, first);
    QCOMPARE(preview.widget()->cursor().hotSpot(), QPoint(0, 31));
    SetClassCursor(preview.widget(), previous);
}

void Cursor::classCursorIsSharedByThePictureBoxes()
{
    Boxes boxes;
    PictureBox& first = boxes.add(QImage(firstPicture));
    PictureBox& second = boxes.add(QImage(secondPicture));
    PictureBox& preview = boxes.add();
    QWidget notABox(&boxes.container());
    // Holds only if no earlier test left a class cursor behind.
    QVERIFY(!GetClassWord(preview.widget(), GCW_HCURSOR));
    QCOMPARE(GetWindowWord(preview.widget(), GWW_HINSTANCE), programInstance());

    const HCURSOR previous = MakeClassCursor(preview.widget(), first, second);
    QVERIFY(!previous);
    const HCURSOR made = GetClassWord(preview.widget(), GCW_HCURSOR);
    QVERIFY(made);
    // Created after the class cursor was set, to show that new boxes take it up as well.
    PictureBox& later = boxes.add();
    for (PictureBox* box : {&preview, &first, &second, &later}) {
        // This attribute marks a cursor set on the widget itself; cursor() alone could return one
        // inherited from the container.
        QVERIFY(box->widget()->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(box->widget()->cursor().hotSpot(), QPoint(0, 0));
        QCOMPARE(box->widget()->cursor().bitmap().toImage(), made->bitmap().toImage());
        QCOMPARE(box->widget()->cursor().mask().toImage(), made->mask().toImage());
    }
    // It shares the boxes' container, so the cursor went to the boxes and not to the widget around
    // them.
    QVERIFY(!notABox.testAttribute(Qt::WA_SetCursor));

    // Made again, it hands back the cursor it replaces.
    QCOMPARE(MakeClassCursor(later.widget(), first, second), made);
    // `previous` is null, so this leaves the class without a cursor and the boxes must drop
    // theirs.
    SetClassCursor(preview.widget(), previous);
    QVERIFY(!GetClassWord(preview.widget(), GCW_HCURSOR));
    for (PictureBox* box : {&preview, &first, &second, &later})
        QVERIFY(!box->widget()->testAttribute(Qt::WA_SetCursor));
}

QTEST_MAIN(Cursor)
#include "tst_cursor.moc"
