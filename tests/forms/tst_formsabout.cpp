// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The forms layer's labels, picture-box printing, lines, frameless and modal
// forms and activation, as small windows like an About box use them.

#include "forms/color.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/line.h"
#include "forms/picturebox.h"
#include "forms/screen.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

ControlDesign control(const char* name, ControlKind kind, QRectF twips, const char* container = "")
{
    return controlDesign(kind, QString::fromLatin1(name), twips, {}, QString::fromLatin1(container));
}

// The tests below repeat these numbers: the label's left of 150, the rule's row at 1500, the outer
// size of 4500 by 3000. Change one here and the checks that name it must change too. Positions and
// sizes are in twips.
FormDesign framelessDesign()
{
    FormDesign d;
    d.name = QStringLiteral("Box");
    d.titleBar = false;
    d.outerTwips = QSizeF(4500, 3000);
    // Width and height start at zero, so any size the label has later comes from autoSize; with
    // wordWrap off nothing but a line break in the caption starts a new line.
    ControlDesign sized = control("Sized", ControlKind::Label, {150, 150, 0, 0});
    sized.autoSize = true;
    sized.wordWrap = false;
    ControlDesign line = control("Rule", ControlKind::Line, {});
    // A line takes its place from its two end points, so its rectangle stays empty. Both ends have
    // y 1500, which puts the whole line on one row of pixels.
    line.line = QLineF(300, 1500, 1800, 1500);
    line.foreColor = RGB(255, 0, 0);
    ControlDesign box = control("Pic", ControlKind::PictureBox, {150, 1650, 3000, 1200});
    // Printed text takes this blue, and printedTextIsKeptUntilCleared finds the ink by it.
    box.foreColor = RGB(0, 0, 255);
    d.controls = {sized, line, box};
    return d;
}

// The widget is rendered into an image of its own, so neither its place on the screen nor a window
// above it matters. The point counts from the widget's top left corner.
QColor pixelOf(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// Pixels of `image` in `colour`.
int pixelsIn(const QImage& image, QColor colour)
{
    // rgb() leaves the alpha out, so the alpha is checked apart. Antialiased edges of glyphs are
    // blends and do not count: a count above zero needs at least one pixel in the full colour.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() && image.pixelColor(x, y).alpha() == 255;
    return count;
}

// Pixels of a printed surface that carry any ink.
int inkIn(const QImage& printed)
{
    // Counts by alpha whatever the colour, so half covered edge pixels count here, unlike in
    // pixelsIn(). It needs a surface that is transparent where nothing was printed.
    int count = 0;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            count += printed.pixelColor(x, y).alpha() > 0;
    return count;
}

}  // namespace

// QTest runs init() and cleanup() around each test function and again around each data row, so a
// caption, colour or print position set in one row never reaches the next.
class FormsAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void labelsPaintTheirBackStyle_data();
    void labelsPaintTheirBackStyle();
    void unwrappedAutoSizeFollowsTheTextBothWays();
    void faceStandIns_data();
    void faceStandIns();
    void printingMovesToTheNextLine();
    void printedTextIsKeptUntilCleared();
    void clickIsALeftPressAndReleaseOnTheBox_data();
    void clickIsALeftPressAndReleaseOnTheBox();
    void autoSizedBoxTakesItsPicturesSize();
    void linesDrawOnePixelInTheirColour();
    void framelessFormHasNoMenuBar();
    void modalShowReturnsWhenClosedAndActivates();

private:
    // Declared before the form: members are destroyed in reverse order, so the form goes first
    // even when cleanup() did not run.
    std::unique_ptr<TemporaryWindowsDir> windows_;
    std::unique_ptr<Form> form_;
};

void FormsAbout::init()
{
    windows_ = std::make_unique<TemporaryWindowsDir>();
    form_ = std::make_unique<Form>(framelessDesign());
}

void FormsAbout::cleanup()
{
    // The form goes while its directory is still there, the reverse of init().
    form_.reset();
    windows_.reset();
}

void FormsAbout::labelsPaintTheirBackStyle_data()
{
    QTest::addColumn<int>("backStyle");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("opaque shows its back colour") << vbOpaque << QColor(0, 128, 0);
    // The design gives the form no back colour, so this grey is what the form paints by itself;
    // the label's own green must not show.
    QTest::newRow("transparent shows the form") << vbTransparent << QColor(192, 192, 192);
}

void FormsAbout::labelsPaintTheirBackStyle()
{
    QFETCH(int, backStyle);
    QFETCH(QColor, expected);
    auto& label = form_->control<Label>(QStringLiteral("Sized"));
    label.setBackColor(RGB(0, 128, 0));
    label.setForeColor(RGB(255, 255, 0));
    label.setBackStyle(backStyle);
    label.setCaption(QStringLiteral("WWWW"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->hWnd()));
    // The whole surface is grabbed, not the label, since what a transparent label shows is painted
    // by the form beneath it. The label's geometry() is in the coordinates of this same surface.
    const QImage shot = form_->surface()->grab().toImage();
    const QRect place = label.widget()->geometry();
    // bottomRight() is the last pixel inside the rectangle. W has no descender, so that corner
    // holds background and not text.
    QCOMPARE(shot.pixelColor(place.bottomRight()), expected);
    QVERIFY(pixelsIn(shot.copy(place), QColor(255, 255, 0)) > 0);
}

// CR LF breaks lines as LF does; the caption keeps what it was given.
void FormsAbout::unwrappedAutoSizeFollowsTheTextBothWays()
{
    auto& label = form_->control<Label>(QStringLiteral("Sized"));
    label.setCaption(QStringLiteral("short"));
    const QSizeF oneLine(label.width(), label.height());
    QVERIFY(oneLine.width() > 0 && oneLine.height() > 0);
    label.setCaption(QStringLiteral("a much longer line\r\nand\r\nthree"));
    QCOMPARE(label.caption(), QStringLiteral("a much longer line\r\nand\r\nthree"));
    QVERIFY(label.width() > oneLine.width());
    // Two CR LF pairs make three lines; a CR counted as a break of its own would make five. The
    // exact multiple also means that the height holds no fixed margin beside the lines.
    QCOMPARE(label.height(), 3 * oneLine.height());
    // The QLabel gets the text without its CRs, while caption() above still returns them.
    QCOMPARE(static_cast<QLabel*>(label.widget())->text().count(QLatin1Char('\r')), 0);
    // The label grows to the right; its left edge stays where the design put it.
    QCOMPARE(label.left(), 150.0);
}

void FormsAbout::faceStandIns_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QStringList>("standIns");
    const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << serif;
    QTest::newRow("Arial") << QStringLiteral("Arial")
                           << QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    QTest::newRow("Mincho") << QStringLiteral("標準明朝") << QStringList{QStringLiteral("IPAMincho")};
}

void FormsAbout::faceStandIns()
{
    QFETCH(QString, face);
    QFETCH(QStringList, standIns);
    const QFont font = fontFor(face, 9);
    QCOMPARE(font.pointSizeF(), 9.0);
    const QString family = QFontInfo(font).family();
    QVERIFY2(standIns.contains(family) || QFontDatabase::hasFamily(face), qPrintable(family));
}

void FormsAbout::printingMovesToTheNextLine()
{
    auto& box = form_->control<PictureBox>(QStringLiteral("Pic"));
    const double lineHeight = box.textHeight(QStringLiteral("A"));
    QVERIFY(lineHeight > 0);
    QCOMPARE(box.textHeight(QStringLiteral("one\r\ntwo")), 2 * lineHeight);
    QVERIFY(box.textWidth(QStringLiteral("WW")) > box.textWidth(QStringLiteral("W")));
    box.setCurrentX(600);
    box.setCurrentY(300);
    box.print(QStringLiteral("first"));
    // After a print x goes back to 0, not to the 600 the line started from, and y moves down by
    // one line height.
    QCOMPARE(box.currentX(), 0.0);
    QCOMPARE(box.currentY(), 300 + lineHeight);
    box.print(QStringLiteral("two\r\nlines"));
    // One line from the first print and two from the second: 300 + 1 + 2 line heights.
    QCOMPARE(box.currentY(), 300 + 3 * lineHeight);
    // Nothing printed left of where the first line started.
    const int startPixel = twipsToPixels(600);
    // Cut to the row of the first line, because the second print starts at x 0 and its ink would
    // fall into the strip checked next.
    const QImage firstLine =
        box.printed().copy(0, twipsToPixels(300), box.printed().width(), twipsToPixels(lineHeight));
    QCOMPARE(inkIn(firstLine.copy(0, 0, startPixel, firstLine.height())), 0);
    QVERIFY(inkIn(firstLine) > 0);
}

void FormsAbout::printedTextIsKeptUntilCleared()
{
    auto& box = form_->control<PictureBox>(QStringLiteral("Pic"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->hWnd()));
    box.print(QStringLiteral("kept"));
    box.setVisible(false);
    // Hiding, moving from 1650 to 1350 and showing again makes the box paint anew, so the text
    // survives only if the box keeps it.
    box.setTop(box.top() - 300);
    box.setVisible(true);
    const QColor ink(0, 0, 255);
    QVERIFY(pixelsIn(box.widget()->grab().toImage(), ink) > 0);
    box.cls();
    QCOMPARE(box.currentY(), 0.0);
    QCOMPARE(pixelsIn(box.widget()->grab().toImage(), ink), 0);
    box.print(QStringLiteral("again"));
    box.setBackColor(RGB(0, 255, 0));  // a new back colour clears too
    QCOMPARE(pixelsIn(box.widget()->grab().toImage(), ink), 0);
    // The box has no border in this design, so a pixel near its corner shows the new back colour.
    QCOMPARE(pixelOf(box.widget(), {2, 2}), QColor(0, 255, 0));
}

void FormsAbout::clickIsALeftPressAndReleaseOnTheBox_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releasedAt");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << int(Qt::LeftButton) << QPoint(10, 10) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(10, 10) << 0;
    // The point is in the box's coordinates, so x -10 lies to the left of it.
    QTest::newRow("left, released outside") << int(Qt::LeftButton) << QPoint(-10, 10) << 0;
}

void FormsAbout::clickIsALeftPressAndReleaseOnTheBox()
{
    QFETCH(int, button);
    QFETCH(QPoint, releasedAt);
    QFETCH(int, clicks);
    auto& box = form_->control<PictureBox>(QStringLiteral("Pic"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->hWnd()));
    QSignalSpy clicked(&box, &Control::click);
    QSignalSpy pressed(&box, &Control::mouseDown);
    QTest::mousePress(box.widget(), Qt::MouseButton(button), {}, QPoint(10, 10));
    QTest::mouseRelease(box.widget(), Qt::MouseButton(button), {}, releasedAt);
    // mouseDown comes for either button and wherever the release falls; click is the one that is
    // choosy.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), clicks);
}

void FormsAbout::autoSizedBoxTakesItsPicturesSize()
{
    // The picture must be on disk before the form is built from a design that names it.
    const QString path = windows_->filePath(QStringLiteral("art.png"));
    QImage art(40, 20, QImage::Format_RGB32);
    art.fill(Qt::red);
    QVERIFY(art.save(path));
    FormDesign design = framelessDesign();
    // The size given here is a mere 15 by 15 twips, so the size measured below can come from
    // nothing but the picture.
    ControlDesign framed = control("Framed", ControlKind::PictureBox, {45, 45, 15, 15});
    framed.picture = path;
    framed.autoSize = true;
    framed.border = true;
    design.controls.push_back(framed);
    Form form(design);
    const auto& box = form.control<PictureBox>(QStringLiteral("Framed"));
    const double pixel = formTwipsPerPixel();
    // The picture's 40 pixels and a border of one on each side make 42; the height is 20 + 2 = 22
    // likewise.
    QCOMPARE(box.width(), 42 * pixel);
    QCOMPARE(box.height(), 22 * pixel);
    // Pixel 0 is the border, so the picture has to begin right at (1, 1).
    QCOMPARE(pixelOf(box.widget(), {1, 1}), QColor(Qt::red));
}

void FormsAbout::linesDrawOnePixelInTheirColour()
{
    const auto& rule = form_->control<Line>(QStringLiteral("Rule"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->hWnd()));
    // Mouse events pass through the line to whatever lies under it.
    QVERIFY(rule.widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage shot = form_->surface()->grab().toImage();
    const int y = twipsToPixels(1500);
    // Both ends and a point between them: the last point belongs to the line, and the pixel after
    // it, checked below, is bare.
    for (int x : {twipsToPixels(300), twipsToPixels(1000), twipsToPixels(1800)})
        QCOMPARE(shot.pixelColor(x, y), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(twipsToPixels(1000), y - 1), QColor(192, 192, 192));
    QCOMPARE(shot.pixelColor(twipsToPixels(1000), y + 1), QColor(192, 192, 192));
    QCOMPARE(shot.pixelColor(twipsToPixels(1800) + 1, y), QColor(192, 192, 192));
}

void FormsAbout::framelessFormHasNoMenuBar()
{
    QVERIFY(form_->hWnd()->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The inner size is the whole outer size, taken to whole pixels and back to twips, with
    // nothing off for a title or menu bar.
    QCOMPARE(form_->scaleHeight(), twipsToPixels(3000) * formTwipsPerPixel());
    QCOMPARE(form_->scaleWidth(), twipsToPixels(4500) * formTwipsPerPixel());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->hWnd()));
    QCOMPARE(form_->surface()->height(), form_->hWnd()->height());
}

void FormsAbout::modalShowReturnsWhenClosedAndActivates()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QSignalSpy activated(form_.get(), &Form::activate);
    QWidget* modalWhileShown = nullptr;
    // showModal() does not return until the form closes, so the look at the modal state is queued
    // beforehand and runs inside its event loop. If activation never comes the wait times out and
    // the form still closes, leaving the count below to fail instead of the test hanging.
    QTimer::singleShot(0, form_.get(), [&] {
        (void)QTest::qWaitFor([&] { return activated.count() >= 1; });
        // Kept for a check after the loop: a QCOMPARE in here would leave the lambda alone, not
        // the test.
        modalWhileShown = QApplication::activeModalWidget();
        form_->close();
    });
    form_->showModal(&owner);
    QCOMPARE(modalWhileShown, form_->hWnd());
    QCOMPARE(activated.count(), 1);
    QVERIFY(form_->isUnloaded());
    QVERIFY(!form_->hWnd()->isVisible());
}

QTEST_MAIN(FormsAbout)
#include "tst_formsabout.moc"
