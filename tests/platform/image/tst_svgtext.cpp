// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text in an SVG picture, where the program has a display (and so fonts):
// drawn where rsvg-convert draws it. Without one the reader refuses it
// (tst_svgimagesource).

#include "platform/image/imageformats.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The smallest rectangle holding every pixel that is not clear.
QRect inkOf(const QImage& image)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel's rectangle, so no
    // starting case is needed. A picture that is clear throughout returns the null rectangle,
    // whose width is 0.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Even the faintest antialiased edge pixel counts as ink, so the box may differ by a
            // pixel or so between two rasterizers.
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

}  // namespace

class SvgTextTest : public QObject {
    Q_OBJECT

private slots:
    void drawsTextWhereRsvgDoes_data();
    void drawsTextWhereRsvgDoes();
};

void SvgTextTest::drawsTextWhereRsvgDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("text") << QByteArray("<text x='10' y='30' font-family='DejaVu Sans' font-size='24'>Kelvo</text>");
    // The same word in two runs: the box matches only if "lvo" starts where "Ke" left the pen.
    QTest::newRow("spans") << QByteArray("<text x='10' y='30' font-family='DejaVu Sans' font-size='24'>Ke"
                                         "<tspan fill='red'>lvo</tspan></text>");
}

// The glyphs' rasterizing differs; where the ink lies, within 3 px, does not.
void SvgTextTest::drawsTextWhereRsvgDoes()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("text.svg"));
    // No background is drawn, so whatever is not clear is glyph. The size, 120 by 40, has to match
    // the rectangle read below.
    writeBytes(path, "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='40'>" + text + "</svg>");
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("--format=png"), path});
    // This is false too when the program could not be started. If it ran but failed, its output
    // does not load as PNG and its own error text becomes the message below.
    QVERIFY(rsvg.waitForFinished(60000));
    QImage expected;
    QVERIFY2(expected.loadFromData(rsvg.readAllStandardOutput(), "PNG"), rsvg.readAllStandardError().constData());

    const OpenedImage opened = svgImageKind().open(path);
    // error_or gives an empty string when the picture opened, where error() may not be called.
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage drawn;
    QVERIFY((*opened)->readRectInto(QRect(0, 0, 120, 40), drawn));
    const QRect ink = inkOf(drawn);
    const QRect expectedInk = inkOf(expected);
    // Without this, a reference without glyphs would agree with an equally empty picture.
    QVERIFY(expectedInk.width() > 40);
    // The edges are compared one by one. QRect's right and bottom are the last pixel inside, so x
    // 10 and width 60 give right 69.
    for (const auto& [actual, wanted] : {std::pair{ink.left(), expectedInk.left()},
                                         {ink.top(), expectedInk.top()},
                                         {ink.right(), expectedInk.right()},
                                         {ink.bottom(), expectedInk.bottom()}})
        QVERIFY2(std::abs(actual - wanted) <= 3, qPrintable(QStringLiteral("ink %1,%2 %3x%4, rsvg's %5,%6 %7x%8")
                                                                .arg(ink.x())
                                                                .arg(ink.y())
                                                                .arg(ink.width())
                                                                .arg(ink.height())
                                                                .arg(expectedInk.x())
                                                                .arg(expectedInk.y())
                                                                .arg(expectedInk.width())
                                                                .arg(expectedInk.height())));
}

// This main builds a GUI application, which brings the fonts; a guiless one would have none.
QTEST_MAIN(SvgTextTest)
#include "tst_svgtext.moc"
