// The sunken frame around a control, in pixels on the form's kept surface.

#include "forms/color.h"
#include "forms/form.h"
#include "forms/picturebox.h"
#include "forms/screen.h"
#include "services/bevelframe.h"

#include <QTest>

namespace {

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

int px(double twips)
{
    return twipsToPixels(twips);
}

const QColor grey(0x80, 0x80, 0x80);
const QColor white(0xFF, 0xFF, 0xFF);

}  // namespace

class BevelFrame : public QObject {
    Q_OBJECT

private slots:
    void framesThePreviewAtItsDesignPlace();
    void controlAtTheEdgeIsClipped();
};

void BevelFrame::framesThePreviewAtItsDesignPlace()
{
    Form form(designWithBox({90, 75, 4335, 1560}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(form.hWnd()));
    const QImage blank = form.surface()->grab().toImage();
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(QPointF(form.currentX(), form.currentY()), QPointF(60, 45));
    const QImage once = form.surface()->grab().toImage();
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(form.surface()->grab().toImage(), once);

    const int midX = px(2000);
    const int midY = px(800);
    QCOMPARE(once.pixelColor(midX, px(45)), grey);     // outer top, (60,45)-(4445,45)
    QCOMPARE(once.pixelColor(midX, px(55)), grey);     // inner top, (70,55)-(4425,55)
    QCOMPARE(once.pixelColor(px(60), midY), grey);     // outer left
    QCOMPARE(once.pixelColor(px(70), midY), grey);     // inner left, (70,55)-(70,1645)
    QCOMPARE(once.pixelColor(px(4445), midY), white);  // right, (4445,45)-(4445,1655)
    QCOMPARE(once.pixelColor(midX, px(1655)), white);  // bottom, (4445,1655)-(60,1655)
    QCOMPARE(once.pixelColor(px(4445), px(1655)), white);
    QCOMPARE(once.pixelColor(px(60), px(45)), grey);
    QCOMPARE(once.pixelColor(midX, px(45) - 1), blank.pixelColor(midX, px(45) - 1));
    QCOMPARE(once.pixelColor(px(4445) + 1, midY), blank.pixelColor(px(4445) + 1, midY));
}

void BevelFrame::controlAtTheEdgeIsClipped()
{
    Form form(designWithBox({10, 0, 600, 300}));
    DrawBevelFrame(form.control<PictureBox>(QStringLiteral("Box")), form);
    QCOMPARE(QPointF(form.currentX(), form.currentY()), QPointF(-20, -30));
    const QImage image = form.surface()->grab().toImage();
    QCOMPARE(image.pixelColor(px(630), px(150)), white);
}

QTEST_MAIN(BevelFrame)
#include "tst_bevelframe.moc"
