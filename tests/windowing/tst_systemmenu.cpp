// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The system menu of plain windows: its standard items and their greying,
// what the program appends and changes, bad handles, Alt+Space, and the way a
// choice takes: the window's hooks first, then the standard action.

#include "support/testsupport.h"
#include "windowing/systemmenu.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Written in decimal in the hook log, as in "hook 274 101", whereas enabledIds() writes ids in
// hexadecimal.
constexpr int IdProgram = 101;

// Notes every message a hook sees and every command the handler is asked to
// carry out, in one log, so their order shows.
struct CommandLog {
    // Hooks add "hook <message> <wParam>" and the handler adds "action <command>", with the
    // numbers in decimal. SC_MINIMIZE, 0xf020 in the menu, therefore reads 61472 here.
    QStringList lines;
};

// A hook with a fixed answer: keep decides whether it holds the message back from later hooks and
// from the action.
class LoggingHook : public WindowMessageHook {
public:
    LoggingHook(CommandLog& log, bool keep) : log_(log), keep_(keep) {}
    bool windowMessage(int message, int wParam) override
    {
        // Logged before onMessage runs, so the line is there even when the callback destroys the
        // window.
        log_.lines << QStringLiteral("hook %1 %2").arg(message).arg(wParam);
        if (onMessage)
            onMessage();
        return keep_;
    }
    // Left empty by most tests and then skipped. hookClosingTheWindowEndsTheCommand() uses it to
    // act in the middle of a command.
    std::function<void()> onMessage;

private:
    // Held by reference, so the log must outlive the hook. The tests declare the log first, which
    // makes it the last to be destroyed.
    CommandLog& log_;
    bool keep_;
};

// Stands in for the standard action: it notes the command and leaves the window as it is, so a
// test sees that the action was asked for without the window changing.
class LoggingHandler : public SystemCommandHandler {
public:
    explicit LoggingHandler(CommandLog& log) : log_(log) {}
    bool systemCommand(int command) override
    {
        log_.lines << QStringLiteral("action %1").arg(command);
        return true;
    }
    [[nodiscard]] bool isMinimized() const override { return minimized; }
    // Set by hand, so a test can have the handler report a minimized window while the widget
    // itself is in its normal state.
    bool minimized = false;

private:
    CommandLog& log_;
};

// Lists the ids that can be chosen, in menu order and in hexadecimal without a prefix, e.g. 0xf060
// as "f060". Separators are not filtered out, so the expected lists also require that the
// separator does not count as enabled.
QStringList enabledIds(HMENU menu)
{
    QStringList ids;
    for (const SystemMenuItem& item : systemMenuItems(menu)) {
        if (item.enabled)
            ids << QString::number(item.id, 16);
    }
    return ids;
}

// Null while no popup is open, and also when the open popup is not a QMenu, which lets a test poll
// it until the menu appears.
QMenu* openPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

class SystemMenus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void standardItemsInOrder();
    void standardItemsGreyedByState_data();
    void standardItemsGreyedByState();
    void appendedItemsAndTheirChanges();
    void revertLeavesTheStandardItems();
    void badHandlesChangeNothing_data();
    void badHandlesChangeNothing();
    void choiceGoesToHooksThenAction_data();
    void choiceGoesToHooksThenAction();
    void greyedAndMissingItemsCannotBeChosen();
    void plainWindowsActAsQtWindows();
    void hookClosingTheWindowEndsTheCommand();
    void altSpaceOpensTheMenuOfTheWindowWithTheKeyboard();

private:
    // Declared before window, so that it is destroyed after it; cleanup() keeps the same order.
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<QWidget> window;
};

// QtTest runs this before each test function and each data row, so no appended item or hook
// carries over on the window. The window is left hidden because some tests set its size or flags
// before showing it.
void SystemMenus::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Plain"));
    window->setGeometry(100, 100, 300, 200);
}

void SystemMenus::cleanup()
{
    // A failed check returns from the test at once and can leave the menu open. It is closed while
    // its parent window still exists.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    window.reset();
    windows.reset();
}

void SystemMenus::standardItemsInOrder()
{
    const QList<SystemMenuItem> items = systemMenuItems(GetSystemMenu(window.get(), false));
    QStringList shown;
    for (const SystemMenuItem& item : items)
        shown << (item.separator ? QStringLiteral("-") : QString::number(item.id, 16) + QLatin1Char(' ') + item.text);
    QCOMPARE(shown,
             QStringList({QStringLiteral("f120 元のサイズに戻す(&R)"), QStringLiteral("f010 移動(&M)"),
                          QStringLiteral("f000 サイズ変更(&S)"), QStringLiteral("f020 アイコン化(&N)"),
                          QStringLiteral("f030 最大化(&X)"), QStringLiteral("-"), QStringLiteral("f060 閉じる(&C)")}));
    // The shortcut is kept apart from the text, which is why the text compared above ends at
    // "(&C)".
    QCOMPARE(items.last().shortcut, QStringLiteral("Alt+F4"));
}

void SystemMenus::standardItemsGreyedByState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("normal") << "normal" << QStringList{"f010", "f000", "f020", "f030", "f060"};
    // A fixed size greys f000 (size) but leaves f030 (maximize) enabled.
    QTest::newRow("fixed size") << "fixed" << QStringList{"f010", "f020", "f030", "f060"};
    QTest::newRow("no minimize or maximize box") << "no boxes" << QStringList{"f010", "f000", "f060"};
    // Maximized greys move, size and maximize; minimized, in the next row, greys size and minimize
    // and leaves move enabled.
    QTest::newRow("maximized") << "maximized" << QStringList{"f120", "f020", "f060"};
    QTest::newRow("minimized") << "minimized" << QStringList{"f120", "f010", "f030", "f060"};
    QTest::newRow("minimized as its handler says")
        << "handler minimized" << QStringList{"f120", "f010", "f030", "f060"};
}

void SystemMenus::standardItemsGreyedByState()
{
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    CommandLog log;
    LoggingHandler handler(log);
    if (state == QLatin1String("fixed"))
        window->setFixedSize(300, 200);
    // CustomizeWindowHint drops the default title bar hints, so the flags listed here leave out
    // the minimize and maximize boxes. Set before show(), because changing the flags of a shown
    // window hides it.
    if (state == QLatin1String("no boxes"))
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->show();
    if (state == QLatin1String("maximized"))
        window->showMaximized();
    if (state == QLatin1String("minimized"))
        window->showMinimized();
    if (state == QLatin1String("handler minimized")) {
        // The widget is shown normally in this row, so the expected list can come only from the
        // handler's answer.
        handler.minimized = true;
        setSystemCommandHandler(window.get(), &handler);
    }
    QCOMPARE(enabledIds(GetSystemMenu(window.get(), false)), enabled);
}

void SystemMenus::appendedItemsAndTheirChanges()
{
    const HMENU menu = GetSystemMenu(window.get(), false);
    QCOMPARE(AppendMenu(menu, MF_SEPARATOR, 0, QStringLiteral("-")), 1);
    QCOMPARE(AppendMenu(menu, MF_CHECKED, 101, QStringLiteral("One")), 1);
    QCOMPARE(AppendMenu(menu, MF_UNCHECKED, 102, QStringLiteral("Two")), 1);
    // The tab divides the string: "Three" becomes the text and "Ctrl+T" the shortcut, as checked
    // below.
    QCOMPARE(AppendMenu(menu, MF_STRING | MF_GRAYED, 103, QStringLiteral("Three\tCtrl+T")), 1);
    // Six standard commands and their separator make 7, and the four appended items make 11. Index
    // 7 is therefore the first appended one.
    QCOMPARE(systemMenuItems(menu).size(), 11);
    QVERIFY(systemMenuItems(menu).at(7).separator);

    const auto three = systemMenuItem(menu, 103);
    QVERIFY(three && !three->enabled && !three->checked);
    QCOMPARE(three->text, QStringLiteral("Three"));
    QCOMPARE(three->shortcut, QStringLiteral("Ctrl+T"));

    // The second argument finds the item and the fourth gives the id it has afterwards. The check
    // mark follows the new flags, so item 101 loses the one it was appended with.
    QCOMPARE(ModifyMenu(menu, 101, MF_BYCOMMAND | MF_UNCHECKED, 101, QStringLiteral("One")), 1);
    QCOMPARE(ModifyMenu(menu, 102, MF_BYCOMMAND | MF_CHECKED, 102, QStringLiteral("Two")), 1);
    QVERIFY(!systemMenuItem(menu, 101)->checked);
    QVERIFY(systemMenuItem(menu, 102)->checked);
    QCOMPARE(systemMenuItem(menu, 102)->text, QStringLiteral("Two"));
    QVERIFY(systemMenuItem(menu, 102)->enabled);
    // Changes the id as well: 103 is gone and 104 takes its place. Greying is not inherited, since
    // these flags lack MF_GRAYED and the item ends up enabled.
    QCOMPARE(ModifyMenu(menu, 103, MF_BYCOMMAND, 104, QStringLiteral("Four")), 1);
    QVERIFY(!systemMenuItem(menu, 103));
    QVERIFY(systemMenuItem(menu, 104)->enabled);
    QCOMPARE(systemMenuItems(menu).size(), 11);
    QCOMPARE(ModifyMenu(menu, 999, MF_CHECKED, 999, QStringLiteral("None")), 0);
}

void SystemMenus::revertLeavesTheStandardItems()
{
    const HMENU menu = GetSystemMenu(window.get(), false);
    QCOMPARE(AppendMenu(menu, MF_STRING, IdProgram, QStringLiteral("Mine")), 1);
    // Alters a standard item too, so reverting has to bring back its text and not merely drop what
    // was appended.
    QCOMPARE(ModifyMenu(menu, SC_CLOSE, MF_STRING, SC_CLOSE, QStringLiteral("Shut")), 1);
    // The reverting call itself returns null, so the menu has to be fetched again with false
    // before it can be read.
    QCOMPARE(GetSystemMenu(window.get(), true), HMENU(nullptr));
    const QList<SystemMenuItem> items = systemMenuItems(GetSystemMenu(window.get(), false));
    QCOMPARE(items.size(), 7);
    QCOMPARE(items.last().text, QStringLiteral("閉じる(&C)"));
    QCOMPARE(GetSystemMenu(nullptr, false), HMENU(nullptr));
}

void SystemMenus::badHandlesChangeNothing_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("null") << "null" << MF_STRING;
    QTest::newRow("made up") << "made up" << MF_STRING;
    QTest::newRow("of a window gone") << "stale" << MF_STRING;
    // The handle is valid here, so the refusal can come only from the flags.
    QTest::newRow("good handle, unknown flags") << "good" << 0x0010u;
}

void SystemMenus::badHandlesChangeNothing()
{
    QFETCH(QString, handle);
    QFETCH(unsigned, flags);
    HMENU menu = nullptr;
    if (handle == QLatin1String("made up"))
        menu = reinterpret_cast<HMENU>(quintptr(0x7fff1234));
    if (handle == QLatin1String("stale")) {
        // The widget dies at the end of this block while menu keeps its handle, which gives a
        // handle that was once good.
        auto gone = std::make_unique<QWidget>();
        menu = GetSystemMenu(gone.get(), false);
        QVERIFY(menu);
    }
    if (handle == QLatin1String("good"))
        menu = GetSystemMenu(window.get(), false);
    const qsizetype before = systemMenuItems(menu).size();
    QCOMPARE(AppendMenu(menu, flags, IdProgram, QStringLiteral("Mine")), 0);
    // Success would turn the close item into IdProgram without changing the count, so the id is
    // looked up at the end as well.
    QCOMPARE(ModifyMenu(menu, SC_CLOSE, flags, IdProgram, QStringLiteral("Mine")), 0);
    QCOMPARE(systemMenuItems(menu).size(), before);
    QVERIFY(!systemMenuItem(menu, IdProgram));
}

void SystemMenus::choiceGoesToHooksThenAction_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("expected");
    // 274 is WM_SYSCOMMAND (0x112), and the command travels as wParam. The program's own item in
    // the next row has no standard action, so its log ends with the hooks.
    QTest::newRow("standard command") << SC_MINIMIZE << false
                                      << QStringList{"hook 274 61472", "hook 274 61472", "action 61472"};
    QTest::newRow("program's own item") << IdProgram << false << QStringList{"hook 274 101", "hook 274 101"};
    QTest::newRow("kept by the first hook") << SC_MINIMIZE << true << QStringList{"hook 274 61472"};
}

// Two hooks on the window: both see the message, in turn, before the action.
void SystemMenus::choiceGoesToHooksThenAction()
{
    QFETCH(int, id);
    QFETCH(bool, keep);
    QFETCH(QStringList, expected);
    CommandLog log;
    LoggingHook first(log, keep);
    LoggingHook second(log, false);
    LoggingHandler handler(log);
    // The order of installation is the order of calling. The "kept" row shows it: had the second
    // hook, which keeps nothing, run first, there would be two lines instead of one.
    installWindowMessageHook(window.get(), &first);
    installWindowMessageHook(window.get(), &second);
    setSystemCommandHandler(window.get(), &handler);
    QCOMPARE(AppendMenu(GetSystemMenu(window.get(), false), MF_STRING, IdProgram, QStringLiteral("Mine")), 1);
    window->show();
    // Reports true in the "kept" row too, although the action is not reached there.
    QVERIFY(chooseSystemMenuItem(window.get(), id));
    QCOMPARE(log.lines, expected);
    // With the first hook gone the second still gets the message, even in the row where the first
    // one kept it.
    removeWindowMessageHook(window.get(), &first);
    log.lines.clear();
    QVERIFY(chooseSystemMenuItem(window.get(), IdProgram));
    QCOMPARE(log.lines, QStringList{"hook 274 101"});
}

void SystemMenus::greyedAndMissingItemsCannotBeChosen()
{
    CommandLog log;
    LoggingHook hook(log, false);
    installWindowMessageHook(window.get(), &hook);
    const HMENU menu = GetSystemMenu(window.get(), false);
    // Gives the menu a separator with id 0, so choosing 0 below meets an item that exists but is
    // no command.
    QCOMPARE(AppendMenu(menu, MF_SEPARATOR, 0, QString()), 1);
    QCOMPARE(AppendMenu(menu, MF_GRAYED, IdProgram, QStringLiteral("Mine")), 1);
    window->show();
    QVERIFY(!chooseSystemMenuItem(window.get(), SC_RESTORE));  // greyed: the window is not minimized
    QVERIFY(!chooseSystemMenuItem(window.get(), IdProgram));
    QVERIFY(!chooseSystemMenuItem(window.get(), 0));
    QVERIFY(!chooseSystemMenuItem(window.get(), 4242));
    QVERIFY(!chooseSystemMenuItem(nullptr, SC_CLOSE));
    // The refusals come before the hooks are asked, so the hook has logged nothing.
    QVERIFY(log.lines.isEmpty());
}

void SystemMenus::plainWindowsActAsQtWindows()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(chooseSystemMenuItem(window.get(), SC_MINIMIZE));
    QVERIFY(window->isMinimized());
    // Restore is enabled only because the previous step minimized the window, so these steps
    // depend on their order.
    QVERIFY(chooseSystemMenuItem(window.get(), SC_RESTORE));
    QVERIFY(!window->isMinimized());
    QVERIFY(chooseSystemMenuItem(window.get(), SC_CLOSE));
    QVERIFY(!window->isVisible());
}

// A hook may take the window down with it: the command then ends there.
void SystemMenus::hookClosingTheWindowEndsTheCommand()
{
    CommandLog log;
    LoggingHook first(log, false);
    LoggingHook second(log, false);
    LoggingHandler handler(log);
    // Destroys the window while chooseSystemMenuItem() is still passing the message round. The
    // hook keeps nothing, so what stops the second hook and the action is the loss of the window.
    first.onMessage = [this] { window.reset(); };
    installWindowMessageHook(window.get(), &first);
    installWindowMessageHook(window.get(), &second);
    setSystemCommandHandler(window.get(), &handler);
    window->show();
    QVERIFY(chooseSystemMenuItem(window.get(), SC_CLOSE));
    QCOMPARE(log.lines, QStringList{"hook 274 61536"});
}

void SystemMenus::altSpaceOpensTheMenuOfTheWindowWithTheKeyboard()
{
    CommandLog log;
    LoggingHook hook(log, false);
    // A second visible window, so that the parent check below shows the menu belongs to the active
    // one.
    QWidget other;
    other.setGeometry(500, 300, 200, 150);
    other.show();
    installWindowMessageHook(window.get(), &hook);
    QCOMPARE(AppendMenu(GetSystemMenu(window.get(), false), MF_CHECKED, IdProgram, QStringLiteral("Mine")), 1);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(window.get(), Qt::Key_Space, Qt::AltModifier);
    QTRY_VERIFY(openPopup());
    QMenu* popup = openPopup();
    QCOMPARE(popup->parentWidget(), window.get());
    // The menu opens at the top left corner of the window's contents, inside the frame.
    QCOMPARE(popup->pos(), window->mapToGlobal(QPoint(0, 0)));
    const QList<QAction*> actions = popup->actions();
    // Seven standard entries and the appended one. Close is at index 6, with its text and shortcut
    // joined again by a tab.
    QCOMPARE(actions.size(), 8);
    QCOMPARE(actions.at(6)->text(), QStringLiteral("閉じる(&C)\tAlt+F4"));
    QVERIFY(actions.last()->isChecked());
    QVERIFY(!actions.first()->isEnabled());

    actions.last()->trigger();
    popup->close();
    // Polled, since the choice may reach the hook only once the event loop runs.
    QTRY_COMPARE(log.lines, QStringList{"hook 274 101"});
}

QTEST_MAIN(SystemMenus)
#include "tst_systemmenu.moc"
