// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The forms layer as programs rely on it: twips geometry, the kept drawing
// surface, menu control arrays, the control drag, labels, timers, closing.

#include "forms/color.h"
#include "forms/commandbutton.h"
#include "forms/form.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/numbertext.h"
#include "forms/picturebox.h"
#include "forms/screen.h"
#include "forms/timer.h"
#include "support/windowmanager.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Drives a small form through real Qt windows and events. The helpers here build its design: a
// picture box containing an image, a label, a button and a menu array. init() shows a fresh form
// before each test row and waits until it is active and placed; cleanup() destroys it, so no form
// state passes from one row to the next. The form tests then act through the controls or through
// mouse and key events, and judge the outcome by signal spies, twips values and grabbed pixels.
ControlDesign control(const char* name, ControlKind kind, QRectF twips, const char* container = "")
{
    return controlDesign(kind, QString::fromLatin1(name), twips, {}, QString::fromLatin1(container));
}

// The entries made here share one name and differ by index, which is what makes them a control
// array. A caller that wants an entry outside the array must change the name afterwards, as
// testDesign() does for the menu title.
MenuDesign menuDesign(int index, const char* caption, const char* shortcut = "", CheckMark checked = CheckMark::None)
{
    MenuDesign d;
    d.name = QStringLiteral("mnuItem");
    d.index = index;
    d.caption = QString::fromLatin1(caption);
    d.shortcut = QKeySequence(QString::fromLatin1(shortcut));
    d.checked = checked;
    return d;
}

// The tests rely on these names, sizes and captions: the label's width of 1200, the Ctrl+F
// shortcut on index 0, the separator at 1 and the check mark at 2 are all compared further down.
FormDesign testDesign()
{
    FormDesign d;
    d.name = QStringLiteral("TestForm");
    d.caption = QStringLiteral("Test");
    d.outerTwips = QSizeF(6000, 4500);
    ControlDesign label = control("Lbl", ControlKind::Label, {3450, 1500, 1200, 195});
    label.autoSize = true;
    ControlDesign button = control("Btn", ControlKind::CommandButton, {3450, 150, 1200, 450});
    button.caption = QStringLiteral("&Go");
    d.controls = {control("Box", ControlKind::PictureBox, {150, 150, 3000, 2400}),
                  control("Pic", ControlKind::Image, {300, 300, 600, 450}, "Box"), label, button};
    MenuDesign title = menuDesign(-1, "&Top");
    title.name = QStringLiteral("mnuTop");
    title.title = true;
    d.menus = {title, menuDesign(0, "&First", "Ctrl+F"), menuDesign(1, "-"),
               menuDesign(2, "&Marked", "", CheckMark::Checked)};
    return d;
}

// A dialog box holding command buttons and a picture box: in a dialog Qt
// makes a button the default, which Enter then clicks from anywhere, unless
// the button is told otherwise.
struct ButtonDialog {
    ButtonDialog()
    {
        dialog.resize(300, 120);
        first.move({150, 150, 1200, 450});
        second.move({1500, 150, 1200, 450});
        box.move({150, 900, 1200, 450});
    }
    QDialog dialog;
    // Declared before the controls on purpose: members are destroyed in reverse order, so the
    // controls go first, then the owner and the dialog they were given.
    QObject owner;
    CommandButton first{QStringLiteral("First"), &dialog, &owner};
    CommandButton second{QStringLiteral("Second"), &dialog, &owner};
    PictureBox box{QStringLiteral("Box"), &dialog, &owner};
};

QPoint pixelsOf(QPointF twips)
{
    return QPoint(twipsToPixels(twips.x()), twipsToPixels(twips.y()));
}

}  // namespace

class Forms : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void geometryStaysInTwips();
    void drawnLinesAreKept();
    void menuArraysReportTheirIndex();
    void dragDropsOnWhatLiesUnderThePointer_data();
    void dragDropsOnWhatLiesUnderThePointer();
    void cancelledDragDropsNothing();
    void autoSizedLabelKeepsItsWidth();
    void timerTicksOnlyWhileEnabled();
    void everyCloseUnloadsOnce();
    void keysClickOnlyTheFocusedButton_data();
    void keysClickOnlyTheFocusedButton();
    void strWritesNumbersAsTheToolkitDid_data();
    void strWritesNumbersAsTheToolkitDid();
    void keysReachTheFocusedControl_data();
    void keysReachTheFocusedControl();
    void focusIsToldToTheControl();

private:
    // The native window exists only once the form has been shown, which init() does before a test
    // uses this.
    QWindow* window() const { return form->hWnd()->windowHandle(); }
    QPoint inWindow(Control& control, QPointF twipsInside) const
    {
        // The offset is measured inside the control and converted to pixels, then mapped through
        // its parents, so a nested control such as Pic needs no special care.
        return control.widget()->mapTo(form->hWnd(), pixelsOf(twipsInside));
    }
    std::unique_ptr<Form> form;
};

// Runs before each test function and before each data row. Key tests need the window active, and
// the drag test compares global positions, so both waits must succeed before a test begins.
void Forms::init()
{
    form = std::make_unique<Form>(testDesign());
    form->move(0, 0);
    form->show();
    form->hWnd()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form->hWnd()));
    QVERIFY(waitUntilQtKnowsThePlace(form->hWnd()));
}

void Forms::cleanup()
{
    // Destroying the form also drops the signal connections that tests made to it and its
    // controls; their context is this test object, which lives on.
    form.reset();
}

void Forms::geometryStaysInTwips()
{
    auto& pic = form->control<Image>(QStringLiteral("Pic"));
    pic.setLeft(37.3);
    pic.setWidth(100.6);
    // 37.3 twips is no whole number of pixels, so reading it back exactly shows that the value is
    // stored rather than derived from the widget.
    QCOMPARE(pic.left(), 37.3);
    QCOMPARE(pic.width(), 100.6);
    QCOMPARE(pic.widget()->x(), twipsToPixels(37.3));
    // The pixel width is the distance between the two converted edges, the right one at 37.3 +
    // 100.6 = 137.9 twips. Converting the width by itself could differ by a pixel and leave gaps
    // between neighbours.
    QCOMPARE(pic.widget()->width(), twipsToPixels(137.9) - twipsToPixels(37.3));
    pic.setLeft(-20000);
    QCOMPARE(pic.left(), -20000.0);
}

void Forms::drawnLinesAreKept()
{
    const double tpp = formTwipsPerPixel();
    // The second pair is an offset, not an end point: from (30, 200) by (40, 0) pixels the line
    // ends at (70, 200), which becomes the current point. Colours carry red in the lowest byte, so
    // 0x000000FF is red.
    form->line({30 * tpp, 200 * tpp}, {40 * tpp, 0}, 0x000000FF);
    QCOMPARE(form->currentX(), 70 * tpp);
    QCOMPARE(form->currentY(), 200 * tpp);
    // Without a start point the line goes on from the current point, here from (70, 200) down to
    // (70, 210), in blue.
    form->line({0, 10 * tpp}, 0x00FF0000);
    QCOMPARE(form->currentY(), 210 * tpp);

    form->hWnd()->hide();
    // The client area is resized while the window is hidden; the lines drawn earlier must survive
    // this without being drawn again.
    form->fitClientHeight(8000);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
    const QImage shown = form->surface()->grab().toImage();
    // The sampled points lie inside the lines, away from their ends: (50, 200) on the red one and
    // (70, 205) on the blue one. The last point, (50, 205), lies on neither and must show the
    // background.
    QCOMPARE(shown.pixelColor(50, 200), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(70, 205), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(50, 205), toQColor(form->backColor()));
}

void Forms::menuArraysReportTheirIndex()
{
    MenuArray& items = form->menuArray(QStringLiteral("mnuItem"));
    QSignalSpy clicks(&items, &MenuArray::click);
    // The count takes in the separator but not the menu title, which has its own name.
    QCOMPARE(items.count(), 3);
    QVERIFY(items(1).isSeparator());
    QCOMPARE(items(0).action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));

    // The entry starts out checked. Triggering it must report the click and leave the mark alone,
    // both in the menu item and in its QAction, which Qt would toggle by itself if it were simply
    // checkable.
    items(2).action()->trigger();
    QVERIFY2(items(2).isChecked() && items(2).action()->isChecked(), "only the program changes a check mark");
    // The key goes to the window, so Qt's shortcut handling has to find the entry. It adds the
    // second click, with index 0 after the 2 from the trigger.
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);
    QCOMPARE(clicks.at(1).at(0).toInt(), 0);
}

void Forms::dragDropsOnWhatLiesUnderThePointer_data()
{
    QTest::addColumn<QString>("receiver");  // empty: the form's own surface; "-": nothing
    QTest::newRow("the dragged image itself") << "Pic";
    QTest::newRow("the picture box around it") << "Box";
    QTest::newRow("a label") << "Lbl";
    QTest::newRow("a button") << "Btn";
    QTest::newRow("the bare form") << "";
    QTest::newRow("outside the client area") << "-";
}

void Forms::dragDropsOnWhatLiesUnderThePointer()
{
    QFETCH(QString, receiver);
    auto& pic = form->control<Image>(QStringLiteral("Pic"));
    // A drag begins only because the program asks for it in its mouseDown handler; pressing the
    // button alone would not start one.
    connect(&pic, &Control::mouseDown, this, [&pic](int button) {
        if (button == vbLeftButton)
            pic.drag(vbBeginDrag);
    });
    QSignalSpy formDrops(form.get(), &Form::dragDrop);
    std::map<QString, std::unique_ptr<QSignalSpy>> controlDrops;
    for (const char* name : {"Box", "Pic", "Lbl", "Btn"}) {
        auto& c = form->control<Control>(QString::fromLatin1(name));
        controlDrops[c.name()] = std::make_unique<QSignalSpy>(&c, &Control::dragDrop);
    }

    // Starts as a point on the bare form; the rows that name another receiver replace it.
    QPoint release = form->surface()->mapTo(form->hWnd(), QPoint(350, 250));
    if (receiver == QLatin1String("-"))
        release = QPoint(form->hWnd()->width() - 1, 1);  // the menu bar
    else if (!receiver.isEmpty())
        release = form->control<Control>(receiver).widget()->mapTo(form->hWnd(), QPoint(7, 5));

    const QPoint press = inWindow(pic, {150, 150});
    QTest::mousePress(window(), Qt::LeftButton, {}, press);
    // The outline follows the pointer by the distance moved since the press, so after (5, 5) it
    // lies (5, 5) pixels from the image's own place.
    QTest::mouseMove(window(), press + QPoint(5, 5));
    QVERIFY(ControlDrag::outline());
    QVERIFY(ControlDrag::outline()->isVisible());
    QCOMPARE(ControlDrag::outline()->size(), pic.widget()->size());
    QCOMPARE(ControlDrag::outline()->pos(), pic.widget()->mapToGlobal(QPoint(5, 5)));
    QTest::mouseMove(window(), release);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, release);
    QVERIFY(!ControlDrag::outline());

    // Drops are summed over the form and its controls, so one release that reaches two receivers,
    // say Pic and the Box around it, fails the test.
    int drops = int(formDrops.count());
    for (const auto& [name, spy] : controlDrops)
        drops += int(spy->count());
    QCOMPARE(drops, receiver == QLatin1String("-") ? 0 : 1);
    // Must return before the look-up below: "-" names no control, and operator[] would insert a
    // null spy for it.
    if (receiver == QLatin1String("-"))
        return;
    QSignalSpy& spy = receiver.isEmpty() ? formDrops : *controlDrops[receiver];
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Control*>(), &pic);
    QWidget* under = receiver.isEmpty() ? form->surface() : form->control<Control>(receiver).widget();
    // The drop carries the pointer's place within the receiver, in twips. For a named control the
    // release was at pixel (7, 5), so 7 and 5 times the twips per pixel are expected.
    const QPointF expected = QPointF(under->mapFrom(form->hWnd(), release)) * formTwipsPerPixel();
    QCOMPARE(spy.at(0).at(1).toDouble(), expected.x());
    QCOMPARE(spy.at(0).at(2).toDouble(), expected.y());
}

void Forms::cancelledDragDropsNothing()
{
    auto& pic = form->control<Image>(QStringLiteral("Pic"));
    auto& box = form->control<PictureBox>(QStringLiteral("Box"));
    // One handler does both jobs: the left button begins the drag, and a right press while it is
    // held cancels it.
    connect(&pic, &Control::mouseDown, this,
            [&pic](int button) { pic.drag(button == vbLeftButton ? vbBeginDrag : vbCancel); });
    QSignalSpy drops(&box, &Control::dragDrop);
    const QPoint press = inWindow(pic, {150, 150});
    QTest::mousePress(window(), Qt::LeftButton, {}, press);
    QTest::mouseMove(window(), press + QPoint(20, 20));
    QTest::mousePress(window(), Qt::RightButton, {}, press + QPoint(20, 20));
    QVERIFY(!ControlDrag::outline());
    // Both buttons are released after the cancel, because either release might otherwise still be
    // taken for the drop.
    QTest::mouseRelease(window(), Qt::RightButton, {}, press + QPoint(20, 20));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, press + QPoint(20, 20));
    QCOMPARE(drops.count(), 0);
}

void Forms::autoSizedLabelKeepsItsWidth()
{
    auto& label = form->control<Label>(QStringLiteral("Lbl"));
    label.setCaption(QStringLiteral("one"));
    // Measured at run time because a line's height depends on the font in use.
    const double oneLine = label.height();
    label.setCaption(QStringLiteral("one\ntwo\nthree\nfour"));
    QCOMPARE(label.width(), 1200.0);
    // One pixel of slack allows for rounding; the width must stay at its designed 1200 twips while
    // the height grows.
    QVERIFY2(label.height() >= 4 * oneLine - formTwipsPerPixel(), qPrintable(QString::number(label.height())));
    QCOMPARE(label.widget()->height(), twipsToPixels(label.top() + label.height()) - twipsToPixels(label.top()));
}

void Forms::timerTicksOnlyWhileEnabled()
{
    Timer timer;
    QSignalSpy ticks(&timer, &Timer::timer);
    timer.setInterval(10);
    // No setEnabled(true) comes before this, so a new timer must already be enabled and need only
    // an interval. wait() returns at the first tick, or fails after a second.
    QVERIFY(ticks.wait(1000));
    timer.setEnabled(false);
    // Drops the ticks already recorded, so that the count afterwards covers only the time when the
    // timer is off.
    ticks.clear();
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 0);
    timer.setEnabled(true);
    // An interval of 0 means no ticks even while enabled, unlike a bare QTimer, which would fire
    // as often as the event loop allows.
    timer.setInterval(0);
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 0);
}

void Forms::everyCloseUnloadsOnce()
{
    QStringList order;
    connect(form.get(), &Form::queryUnload, this, [&order] { order << QStringLiteral("queryUnload"); });
    connect(form.get(), &Form::unload, this, [&order] { order << QStringLiteral("unload"); });
    form->close();
    // The second close finds the form already unloaded and must raise neither signal again.
    form->close();
    QCOMPARE(order, QStringList({QStringLiteral("queryUnload"), QStringLiteral("unload")}));
    QVERIFY(form->isUnloaded());
}

void Forms::keysClickOnlyTheFocusedButton_data()
{
    QTest::addColumn<bool>("inDialog");  // false: the test form
    QTest::addColumn<QString>("focus");  // the control with the focus when the key goes down
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clicked");  // empty: none
    // The columns hold int, and QFETCH needs the exact column type, so the enum values travel as
    // integers and are cast back at the key click.
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("Return on a button") << false << "Btn" << int(Qt::Key_Return) << none << "Btn";
    QTest::newRow("keypad Enter on a button") << false << "Btn" << int(Qt::Key_Enter) << keypad << "Btn";
    QTest::newRow("Space on a button") << false << "Btn" << int(Qt::Key_Space) << none << "Btn";
    QTest::newRow("Return on a picture box") << false << "Box" << int(Qt::Key_Return) << none << "";
    QTest::newRow("Return on a dialog's button") << true << "Second" << int(Qt::Key_Return) << none << "Second";
    QTest::newRow("Return in a dialog off its buttons") << true << "Box" << int(Qt::Key_Return) << none << "";
    QTest::newRow("keypad Enter in a dialog off its buttons") << true << "Box" << int(Qt::Key_Enter) << keypad << "";
}

// Every button has had the focus before the key goes down, so that one Qt
// had made the default would show.
void Forms::keysClickOnlyTheFocusedButton()
{
    QFETCH(bool, inDialog);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clicked);
    ButtonDialog dialog;
    QWidget* shown = form->hWnd();
    // The form's own controls are the default; dialog rows swap in the dialog's three and show it,
    // since only a shown and active window can hold the focus.
    std::vector<Control*> controls{&form->control<Control>(QStringLiteral("Btn")),
                                   &form->control<Control>(QStringLiteral("Box"))};
    if (inDialog) {
        shown = &dialog.dialog;
        controls = {&dialog.first, &dialog.second, &dialog.box};
        dialog.dialog.show();
        dialog.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
    }
    std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
    Control* target = nullptr;
    for (Control* control : controls) {
        clicks[control->name()] = std::make_unique<QSignalSpy>(control, &Control::click);
        control->widget()->setFocus();
        if (control->name() == focus)
            target = control;
    }
    // A focus name that matches none of the listed controls stops the row here instead of
    // dereferencing null.
    QVERIFY(target);
    target->widget()->setFocus();
    QTRY_VERIFY(target->widget()->hasFocus());

    // The key is sent to the window, not to the target widget, so it takes Qt's usual route: first
    // the focus widget, then, if unused, up to the dialog, where a default button would be
    // clicked.
    QTest::keyClick(shown->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Each spy is checked, so a click on the wrong button fails as surely as a missing one. An
    // empty name matches no control and demands 0 everywhere.
    for (const auto& [name, spy] : clicks)
        QVERIFY2(spy->count() == (name == clicked ? 1 : 0), qPrintable(name));
}

// A number that is not negative gets a space where the minus would stand, and a fraction loses its
// leading zero. Longer values are cut to 15 significant digits: 2^64 = 18446744073709551616 is
// rounded to 1.84467440737096E+19.
void Forms::strWritesNumbersAsTheToolkitDid_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1.0 << " 1";
    QTest::newRow("24 bits") << 16777216.0 << " 16777216";
    QTest::newRow("32 bits") << 4294967296.0 << " 4294967296";
    QTest::newRow("64 bits") << std::pow(2.0, 64) << " 1.84467440737096E+19";
    QTest::newRow("a half") << 0.5 << " .5";
    QTest::newRow("tiny") << std::pow(2.0, -20) << " 9.5367431640625E-07";
    QTest::newRow("negative") << -12.0 << "-12";
    // 2^2000 is beyond a double, so std::pow returns infinity and the text is a word instead of
    // digits.
    QTest::newRow("too big") << std::pow(2.0, 2000) << " Infinity";
}

void Forms::strWritesNumbersAsTheToolkitDid()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Str(value), text);
}

void Forms::keysReachTheFocusedControl_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << false << vbKeyLeft << 0;
    QTest::newRow("Shift+right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << false << vbKeyRight << vbShiftMask;
    QTest::newRow("Ctrl+up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << false << vbKeyUp << vbCtrlMask;
    QTest::newRow("a held down, repeating") << int(Qt::Key_Down) << int(Qt::NoModifier) << true << vbKeyDown << 0;
    // A key with no code of its own in this toolkit is still reported, with keyCode 0, so a
    // handler has to expect that value.
    QTest::newRow("another key") << int(Qt::Key_A) << int(Qt::NoModifier) << false << 0 << 0;
}

void Forms::keysReachTheFocusedControl()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, repeat);
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    auto& box = form->control<PictureBox>(QStringLiteral("Box"));
    box.widget()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box.widget());
    QSignalSpy keys(&box, &Control::keyDown);
    // Built by hand so that the auto-repeat flag can be set. sendEvent() delivers it before
    // returning, so the spy can be read at once without waiting.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
    QApplication::sendEvent(box.widget(), &press);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), keyCode);
    QCOMPARE(keys.at(0).at(1).toInt(), shift);
}

void Forms::focusIsToldToTheControl()
{
    auto& box = form->control<PictureBox>(QStringLiteral("Box"));
    auto& button = form->control<CommandButton>(QStringLiteral("Btn"));
    // The focus is put on the button before the spies exist, so the box really gains it later and
    // nothing earlier is counted.
    button.widget()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button.widget());
    QSignalSpy got(&box, &Control::gotFocus);
    QSignalSpy lost(&box, &Control::lostFocus);
    box.widget()->setFocus();
    QTRY_COMPARE(got.count(), 1);
    // Gaining the focus must not report a loss as well; the loss comes only when the button takes
    // the focus back.
    QCOMPARE(lost.count(), 0);
    button.widget()->setFocus();
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(got.count(), 1);
}

QTEST_MAIN(Forms)
#include "tst_forms.moc"
