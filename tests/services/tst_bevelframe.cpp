// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bevels, in pixels on the form's kept surface: the sunken frames around
// a control and the raised edge around a whole window.

#include "forms/color.h"
#include "forms/form.h"
#include "forms/picturebox.h"
#include "forms/screen.h"
#include "services/bevelframe.h"
#include "support/testsupport.h"
#include "windowing/syspalette.h"

#include <QTest>

namespace {

// Draws each bevel on a newly built form and samples single pixels of the surface left behind.
// designWithBox gives each test a form with one picture box, so the expected places follow from
// the box's twips and become pixels through px. Where neighbouring pixels must stay untouched, a
// grab taken before drawing is the reference.
FormDesign designWithBox(QRectF box)
{
    FormDesign d;
    d.name = QStringLiteral("Framed");
    d.outerTwips = QSizeF(5865, 3435);
    ControlDesign c;
    c.name = QStringLiteral("Box");
    c.twips = box;
    d.controls = {c};
    return d;
}

// Places are stated in twips, as in the design, and converted only to index an image. A neighbour
// is reached by adding or subtracting one after the conversion, so that it is exactly one pixel
// away.
int px(double twips)
{
    return twipsToPixels(twips);
}

// In a sunken frame grey marks the top and left and white the right and bottom; the raised bevel
// swaps them.
const QColor grey(0x80, 0x80, 0x80);
const QColor white(0xFF, 0xFF, 0xFF);

}  // namespace

class BevelFrame : public QObject {
    Q_OBJECT

private slots:
    void framesThePreviewAtItsDesignPlace();
    void controlAtTheEdgeIsClipped();
    void raisedBevelEdgesTheWholeForm();
    void sunkenFrameIsClosedInTheTitleColour();
    void bevelsAreInTheSchemesButtonColours();
};

// The box spans 90 to 4425 twips across and 75 to 1635 down. The outer frame begins 30 outside its
// left and top, at (60, 45), and ends 20 outside its right and bottom, at (4445, 1655).
void BevelFrame::framesThePreviewAtItsDesignPlace()
{
    Form form(designWithBox({90, 75, 4335, 1560}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(form.hWnd()));
    const QImage blank = form.surface()->grab().toImage();
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(QPointF(form.currentX(), form.currentY()), QPointF(60, 45));
    const QImage once = form.surface()->grab().toImage();
    // The first call left the current position at (60, 45). An identical image after the second
    // shows that neither that position nor the lines already there alter the result.
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(form.surface()->grab().toImage(), once);

    // Both lie well between the corners, so a sample on one of them crosses a single side of the
    // frame.
    const int midX = px(2000);
    const int midY = px(800);
    QCOMPARE(once.pixelColor(midX, px(45)), grey);     // outer top, (60,45)-(4445,45)
    QCOMPARE(once.pixelColor(midX, px(55)), grey);     // inner top, (70,55)-(4425,55)
    QCOMPARE(once.pixelColor(px(60), midY), grey);     // outer left
    QCOMPARE(once.pixelColor(px(70), midY), grey);     // inner left, (70,55)-(70,1645)
    QCOMPARE(once.pixelColor(px(4445), midY), white);  // right, (4445,45)-(4445,1655)
    QCOMPARE(once.pixelColor(midX, px(1655)), white);  // bottom, (4445,1655)-(60,1655)
    // Two white lines meet in this corner and two grey ones in the next, so these samples hold
    // whatever the drawing order. The corners where grey meets white are not sampled.
    QCOMPARE(once.pixelColor(px(4445), px(1655)), white);
    QCOMPARE(once.pixelColor(px(60), px(45)), grey);
    QCOMPARE(once.pixelColor(midX, px(45) - 1), blank.pixelColor(midX, px(45) - 1));
    QCOMPARE(once.pixelColor(px(4445) + 1, midY), blank.pixelColor(px(4445) + 1, midY));
}

// With its left at 10 and top at 0 the box puts the frame's start at 10 - 30 = -20 and 0 - 30 =
// -30. The position must stay negative, while the right side, at 10 + 600 + 20 = 630, is still
// drawn.
void BevelFrame::controlAtTheEdgeIsClipped()
{
    Form form(designWithBox({10, 0, 600, 300}));
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(QPointF(form.currentX(), form.currentY()), QPointF(-20, -30));
    const QImage image = form.surface()->grab().toImage();
    QCOMPARE(image.pixelColor(px(630), px(150)), white);
}

// One pixel in from every edge is the form's own colour; each corner belongs
// to the edge drawn last through it.
void BevelFrame::raisedBevelEdgesTheWholeForm()
{
    Form form(designWithBox({900, 900, 600, 300}));
    const QImage blank = form.surface()->grab().toImage();
    DrawRaisedBevel(form);
    const QImage image = form.surface()->grab().toImage();
    // The surface has to be as large as the scale area, or its last row and column would not be
    // the form's edges.
    QCOMPARE(image.size(), QSize(px(form.scaleWidth()), px(form.scaleHeight())));
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    QCOMPARE(image.pixelColor(midX, 0), white);
    QCOMPARE(image.pixelColor(0, midY), white);
    QCOMPARE(image.pixelColor(right, midY), grey);
    QCOMPARE(image.pixelColor(midX, bottom), grey);
    QCOMPARE(image.pixelColor(0, 0), white);
    // Grey here means the right edge went over the top one; white at the bottom left means the
    // left edge went over the bottom one.
    QCOMPARE(image.pixelColor(right, 0), grey);
    QCOMPARE(image.pixelColor(0, bottom), white);
    QCOMPARE(image.pixelColor(right, bottom), grey);
    QCOMPARE(image.pixelColor(1, 1), blank.pixelColor(1, 1));
    QCOMPARE(image.pixelColor(right - 1, bottom - 1), blank.pixelColor(right - 1, bottom - 1));
}

// The closing line takes the title bar's colour of the moment from WIN.INI.
void BevelFrame::sunkenFrameIsClosedInTheTitleColour()
{
    const TemporaryWindowsDir windows;
    // The green differs from both bevel colours, so the closing line cannot be mistaken for one of
    // them. The file must be in place before the frame is drawn.
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")), "[colors]\r\nActiveTitle=0 128 0\r\n");
    Form form(designWithBox({900, 900, 600, 300}));
    DrawSunkenFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    const QImage image = form.surface()->grab().toImage();
    // The frame runs from 880 to 1520 across and 870 to 1210 down, so 1200 and 1040 are its exact
    // middles.
    const int midX = px(1200);
    const int midY = px(1040);
    QCOMPARE(image.pixelColor(midX, px(870)), grey);               // top, (880,870)-(1520,870)
    QCOMPARE(image.pixelColor(midX, px(890)), QColor(0, 128, 0));  // closing, (900,890)-(1500,890)
    QCOMPARE(image.pixelColor(px(1520), midY), white);             // right, down to (1520,1210)
    QCOMPARE(image.pixelColor(midX, px(1210)), white);             // bottom, back to (880,1210)
    QCOMPARE(image.pixelColor(px(880), midY), grey);               // left, up to where it started
    // The right side is drawn after the top and takes this corner; the left side ends in the other
    // one, grey on grey.
    QCOMPARE(image.pixelColor(px(1520), px(870)), white);
    QCOMPARE(image.pixelColor(px(880), px(870)), grey);
}

// The scheme read at start gives the bevel's light and shade; the standard
// scheme comes back once WIN.INI has no colours of its own. Last of the
// suite, as the scheme stays loaded.
void BevelFrame::bevelsAreInTheSchemesButtonColours()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")),
               "[colors]\r\nButtonShadow=0 64 128\r\nButtonHilight=255 240 200\r\n");
    useSystemColours();
    Form form(designWithBox({900, 900, 600, 300}));
    DrawRaisedBevel(form);
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    const QImage image = form.surface()->grab().toImage();
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")), "");
    useSystemColours();
    const QColor shadow(0, 64, 128);
    const QColor light(255, 240, 200);
    QCOMPARE(image.pixelColor(image.width() / 2, 0), light);                    // the window's top edge
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1), shadow);  // its bottom edge
    QCOMPARE(image.pixelColor(px(1200), px(870)), shadow);                      // the frame's top
    QCOMPARE(image.pixelColor(px(1520), px(1040)), light);                      // the frame's right
}

QTEST_MAIN(BevelFrame)
#include "tst_bevelframe.moc"
