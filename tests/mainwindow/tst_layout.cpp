// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as designed: controls, menus, shortcuts, access keys, tab
// order and frame.

#include "forms/commondialog.h"
#include "forms/messagebox.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// Checks the main window against tables of its design and then operates it by keyboard. The tests
// of controls, menus and frame look at the window as constructed, while those that need focus or
// keys call Form_Load() first and wait until the window is active. init() and cleanup() give every
// data row a new window with its own recorders, so a command set off by a key leaves the real
// desktop alone. Places and sizes are in twips, 15 to a pixel.
class Layout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void menuItems_data();
    void menuItems();
    void menuTitles();
    void tabOrderAndButtons();
    void frame();
    void shortcuts_data();
    void shortcuts();
    void accessKeysOpenMenusAndPressButtons();

private:
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    // The commands the keys reach answer here instead of on the real desktop.
    std::unique_ptr<RecordingFileDialogs> dialogs;
    // A recorded screen of 640 x 480, so nothing depends on the size of the display the test runs
    // on.
    std::unique_ptr<RecordingDesktop> desktop;
    // Declared last, so it is also destroyed first if the members go without cleanup().
    std::unique_ptr<MainWindow> w;
};

// The window is built last, when the directory and the recorders it may use are already in place.
void Layout::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    boxes = std::make_unique<RecordingMessageBoxes>();
    dialogs = std::make_unique<RecordingFileDialogs>();
    desktop = std::make_unique<RecordingDesktop>(QSize(640, 480));
    w = std::make_unique<MainWindow>();
}

// Takes things down in the reverse order of init(), the window first. Without these resets, init()
// would build each new object before the old one was destroyed, because assigning to a unique_ptr
// evaluates the new value first.
void Layout::cleanup()
{
    w.reset();
    desktop.reset();
    dialogs.reset();
    boxes.reset();
    windows.reset();
}

void Layout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // Left, top, width and height relative to the parent; Back_Screen's 4335 x 1560 is 289 x 104
    // pixels.
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Back_Screen") << "Back_Screen"
                                 << "PictureBox" << QRectF(90, 75, 4335, 1560) << true << "";
    QTest::newRow("BmpPicture") << "BmpPicture"
                                << "Image" << QRectF(0, 0, 240, 240) << false << "";
    QTest::newRow("OK_Button") << "OK_Button"
                               << "CommandButton" << QRectF(4500, 255, 1305, 495) << true << "Ok &Position";
    QTest::newRow("Cancel_Button") << "Cancel_Button"
                                   << "CommandButton" << QRectF(4500, 855, 1305, 465) << true << "E&xit";
    QTest::newRow("MousePic1") << "MousePic1"
                               << "PictureBox" << QRectF(0, 0, 510, 510) << false << "";
    QTest::newRow("MousePic2") << "MousePic2"
                               << "PictureBox" << QRectF(0, 0, 510, 510) << false << "";
}

void Layout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRectF, twips);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    auto& control = w->KELVOIN.control<Control>(name);
    // metaObject() is virtual, so this names the control's real class although the reference is to
    // the Control base.
    QCOMPARE(QString::fromLatin1(control.metaObject()->className()), kind);
    QCOMPARE(control.geometry(), twips);
    QCOMPARE(control.isVisible(), visible);
    // Only buttons have their caption compared; the empty captions in the other rows are
    // placeholders.
    if (auto* button = qobject_cast<CommandButton*>(&control))
        QCOMPARE(button->caption(), caption);
    // The picture is a child of the preview, so its coordinates count from the preview's corner
    // and it is clipped at the edges.
    QCOMPARE(w->BmpPicture.widget()->parentWidget(), w->Back_Screen.widget());
}

void Layout::menuItems_data()
{
    QTest::addColumn<QString>("array");
    // The place within a menu array, or -1 for an item that stands alone and is looked up by name.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<int>("mark");  // -1: none, 0: unchecked, 1: checked
    QTest::newRow("File 0") << "mnuFileItem" << 0 << "開く(&O)"
                            << "Ctrl+O" << -1;
    QTest::newRow("File 1") << "mnuFileItem" << 1 << "-"
                            << "" << -1;
    QTest::newRow("File 2") << "mnuFileItem" << 2 << "終了(&X)"
                            << "Ctrl+X" << -1;
    QTest::newRow("Options 0") << "mnuEditItem" << 0 << "設定(&P)"
                               << "Ctrl+P" << -1;
    QTest::newRow("Options 1") << "mnuEditItem" << 1 << "中心に設定(&C)"
                               << "" << -1;
    QTest::newRow("Options 2") << "mnuEditItem" << 2 << "\"Win.ini\"を読み込む"
                               << "" << -1;
    QTest::newRow("Options 3") << "mnuEditItem" << 3 << "-"
                               << "" << -1;
    QTest::newRow("Options 4") << "mnuEditItem" << 4 << "\"Win.ini\"に反映"
                               << "" << 1;
    QTest::newRow("Options 5") << "mnuEditItem" << 5 << "-"
                               << "" << -1;
    QTest::newRow("Options 6") << "mnuEditItem" << 6 << "3Dﾀﾞｲｱﾛｸﾞを使う"
                               << "" << 0;
    QTest::newRow("Icon 0") << "mnuIconItem" << 0 << "\"Win.ini\"に反映"
                            << "" << 1;
    QTest::newRow("Icon 1") << "mnuIconItem" << 1 << "ｱｲｺﾝ時ﾌｧｲﾙをﾌｫｰﾑに読み込まない"
                            << "" << 1;
    QTest::newRow("Icon 2") << "mnuIconItem" << 2 << "ｱｲｺﾝ時壁紙を中心に設定する"
                            << "" << 1;
    QTest::newRow("Options, before the typed origin") << "mnuOriginSep" << -1 << "-"
                                                      << "" << -1;
    QTest::newRow("Options, typed origin") << "mnuOriginOpen" << -1 << "原点を入力(&N)..."
                                           << "" << -1;
    QTest::newRow("Help contents") << "mnuHelpOpen" << -1 << "目次(&C)"
                                   << "F1" << -1;
    QTest::newRow("Help separator") << "mnusep" << -1 << "-"
                                    << "" << -1;
    QTest::newRow("About") << "mnuAboutOpen" << -1 << "バージョン情報(&A)"
                           << "Ctrl+I" << -1;
}

void Layout::menuItems()
{
    QFETCH(QString, array);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(int, mark);
    const MenuItem& item = index < 0 ? w->KELVOIN.menuItem(array) : w->KELVOIN.menuArray(array)(index);
    QCOMPARE(item.caption(), caption);
    // An empty string makes an empty key sequence, so rows without a shortcut also prove that none
    // is set.
    QCOMPARE(item.action()->shortcut(), QKeySequence(shortcut));
    // Tells "cannot be checked" from "not checked": a plain item gives -1, while a checkable one
    // gives 0 or 1.
    QCOMPARE(item.action()->isCheckable() ? int(item.isChecked()) : -1, mark);
    // The QAction must agree with the item's own state; for mark -1 or 0 it has to be unchecked.
    QCOMPARE(item.action()->isChecked(), mark == 1);
    // Catches an extra array item that has no row of its own: the Options array has seven, the
    // File and Icon arrays three each.
    if (index >= 0)
        QCOMPARE(w->KELVOIN.menuArray(array).count(), array == QLatin1String("mnuEditItem") ? 7 : 3);
}

void Layout::menuTitles()
{
    QStringList titles;
    QStringList names;
    // Actions come in display order, so the comparisons below check the order of the menus as well
    // as their texts.
    for (QAction* action : w->KELVOIN.menuBar()->actions()) {
        titles << action->text();
        names << action->menu()->objectName();
    }
    QCOMPARE(titles, QStringList({"ﾌｧｲﾙ(&F)", "ｵﾌﾟｼｮﾝ(&O)", "ｱｲｺﾝｵﾌﾟｼｮﾝ(&I)", "ﾍﾙﾌﾟ(&H)"}));
    QCOMPARE(names, QStringList({"mnufile", "mnuEdit", "mnuIcon", "mnuHelp"}));
    // The typed origin comes after the Options array's last item.
    const QList<QAction*> options = w->KELVOIN.menuBar()->actions().at(1)->menu()->actions();
    // Seven array items, then a separator and the typed origin. Index 6 is therefore the array's
    // last item, and 8 the menu's last.
    QCOMPARE(options.size(), 9);
    QCOMPARE(options.at(6), w->mnuEditItem(6).action());
    QCOMPARE(options.last(), w->mnuOriginOpen.action());
    const QList<QAction*> help = w->KELVOIN.menuBar()->actions().at(3)->menu()->actions();
    QCOMPARE(help.size(), 3);
    QVERIFY(help.at(1)->isSeparator());
}

void Layout::tabOrderAndButtons()
{
    w->Form_Load();
    w->KELVOIN.hWnd()->activateWindow();
    // Focus only follows the keys in an active window, so the checks below would be unreliable
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(w->KELVOIN.hWnd()));
    QCOMPARE(QApplication::focusWidget(), w->Back_Screen.widget());
    // Each Tab goes to whichever widget has the focus now; three of them lead from the preview
    // through both buttons and back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->OK_Button.widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Cancel_Button.widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Back_Screen.widget());
    for (CommandButton* button : {&w->OK_Button, &w->Cancel_Button}) {
        auto* push = qobject_cast<QPushButton*>(button->widget());
        // A default or auto-default button would be pressed by Enter, which must do nothing here.
        QVERIFY2(!push->isDefault() && !push->autoDefault(), "Enter and Esc mean nothing in this window");
    }
}

void Layout::frame()
{
    QWidget* window = w->KELVOIN.hWnd();
    QCOMPARE(window->objectName(), QStringLiteral("KELVOIN"));
    QCOMPARE(w->KELVOIN.caption(), QStringLiteral("Kelvo"));
    // Kelvo's own icon, built into the program, 32 x 32 in at most 16 colours.
    const QImage icon = window->windowIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            colours.insert(icon.pixel(x, y));
    // Distinct pixel values are counted, with transparency as one more than the 16 colours; the
    // lower bound rejects a blank or nearly blank icon.
    QVERIFY2(colours.size() > 2 && colours.size() <= 16 + 1, "16 colours and transparency");
    QCOMPARE(icon.pixel(7, 18), qRgb(0, 128, 128));  // the desktop on its screen
    QCOMPARE(icon.pixel(11, 9), qRgb(255, 0, 0));    // the anchor at the picture's corner
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // In twips: 391 x 229 pixels.
    QCOMPARE(QSizeF(w->KELVOIN.width(), w->KELVOIN.height()), QSizeF(5865, 3435));
    // A COLORREF stores blue, green, red from the high byte down; with all three at 0xC0 this is a
    // light grey in either order.
    QCOMPARE(w->KELVOIN.backColor(), COLORREF(0x00C0C0C0));
}

void Layout::shortcuts_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("index");
    QTest::newRow("Ctrl+O opens") << QKeySequence(QStringLiteral("Ctrl+O")) << "mnuFileItem" << 0;
    QTest::newRow("Ctrl+X exits") << QKeySequence(QStringLiteral("Ctrl+X")) << "mnuFileItem" << 2;
    QTest::newRow("Ctrl+P applies") << QKeySequence(QStringLiteral("Ctrl+P")) << "mnuEditItem" << 0;
    QTest::newRow("F1 opens help") << QKeySequence(QStringLiteral("F1")) << "mnuHelpOpen" << -1;
    QTest::newRow("Ctrl+I shows About") << QKeySequence(QStringLiteral("Ctrl+I")) << "mnuAboutOpen" << -1;
}

void Layout::shortcuts()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, menu);
    QFETCH(int, index);
    w->Form_Load();
    w->KELVOIN.hWnd()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->KELVOIN.hWnd()));
    // Held by pointer because the signal to watch depends on the row: an array's click carries the
    // item's index, a single item's does not.
    std::unique_ptr<QSignalSpy> spy;
    if (index >= 0)
        spy = std::make_unique<QSignalSpy>(&w->KELVOIN.menuArray(menu), &MenuArray::click);
    else
        spy = std::make_unique<QSignalSpy>(&w->KELVOIN.menuItem(menu), &MenuItem::click);
    // Goes to the QWindow, so the keys pass through Qt's shortcut handling instead of straight to
    // a widget.
    QTest::keySequence(w->KELVOIN.hWnd()->windowHandle(), keys);
    // Exactly one click. Two actions sharing a shortcut would be ambiguous to Qt and trigger
    // neither, giving 0.
    QCOMPARE(spy->count(), 1);
    if (index >= 0)
        QCOMPARE(spy->at(0).at(0).toInt(), index);
}

void Layout::accessKeysOpenMenusAndPressButtons()
{
    w->Form_Load();
    QWidget* window = w->KELVOIN.hWnd();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Alt+O must reach the Options title; the Open item also has the access key O, but it counts
    // only while its own menu is open.
    QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("mnuEdit"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // The first Escape closes the popup; this one takes the menu bar out of keyboard mode, so that
    // the next access key goes to the window.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    QSignalSpy apply(&w->OK_Button, &Control::click);
    // P is also the access key of an Options item, so the menu has to be closed for Alt+P to press
    // the button.
    QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::AltModifier);
    // Retried, because a button pressed by its access key shows itself held down briefly before it
    // emits the click.
    QTRY_COMPARE(apply.count(), 1);
}

QTEST_MAIN(Layout)
#include "tst_layout.moc"
