// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The system menu of a form and its message-hook control: the hook hears a
// system command before the form acts on it, the form minimizes to its icon,
// comes back and unloads through its menu, and a click on the icon opens the
// menu there unless it was the start of a double click.

#include "forms/form.h"
#include "forms/formsystemmenu.h"
#include "forms/iconicwindow.h"
#include "forms/messagehook.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

constexpr int IdProgram = 101;

FormDesign hookDesign()
{
    FormDesign d;
    d.name = QStringLiteral("HookForm");
    d.caption = QStringLiteral("Hooked");
    d.outerTwips = QSizeF(4500, 3000);
    // Without a maximize box the menu's maximize entry stays greyed, which the lists in
    // greyingFollowsTheFormsState_data() count on.
    d.maxButton = false;
    ControlDesign hook;
    hook.name = QStringLiteral("MsgHook1");
    hook.kind = ControlKind::MessageHook;
    d.controls = {hook};
    return d;
}

// Null when no popup is open, and also when the open one is not a menu.
QMenu* openPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// An action carries its command id in data(). Separators are passed over, since data that was
// never set reads as 0 and could match an id of 0. Null when no entry has the id.
QAction* actionFor(QMenu* popup, int id)
{
    for (QAction* action : popup->actions()) {
        if (action->data().toInt() == id && !action->isSeparator())
            return action;
    }
    return nullptr;
}

}  // namespace

// init() sets up the full chain for each row: a shown form with its system menu, a program's own
// entry in it, and a hook that listens for system commands on the form's window. Tests then choose
// entries and compare what the hook heard with what the form did.
class FormSystemMenus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hookHearsTheCommandBeforeTheFormActs_data();
    void hookHearsTheCommandBeforeTheFormActs();
    void hookPassingOnOrNot_data();
    void hookPassingOnOrNot();
    void hookLeavesItsWindow();
    void greyingFollowsTheFormsState_data();
    void greyingFollowsTheFormsState();
    void iconClickOpensTheMenuAtTheIcon();
    void iconDoubleClickRestoresWithoutMenu();
    void altSpaceOnTheIconOpensTheFormsMenu();

private:
    void minimize();
    [[nodiscard]] IconicWindow* icon() const { return qobject_cast<IconicWindow*>(form->iconicWindow()); }

    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<Form> form;
    // Not owned here: it points at a control of the form, and init() sets it again for each new
    // form.
    MessageHook* hook = nullptr;
};

void FormSystemMenus::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    form = std::make_unique<Form>(hookDesign());
    installSystemMenu(*form);
    installSystemMenu(*form);  // a second time changes nothing
    hook = &form->control<MessageHook>(QStringLiteral("MsgHook1"));
    // The hook needs both a window to listen to and the message switched on; without either it
    // hears nothing.
    hook->setHwndHook(form->hWnd());
    hook->setMessage(WM_SYSCOMMAND, true);
    // Appended after the installs, so it is the last entry, where the greying lists expect it.
    QCOMPARE(AppendMenu(GetSystemMenu(form->hWnd(), false), MF_STRING, IdProgram, QStringLiteral("Mine")), 1);
    form->move(1500, 1500);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
}

void FormSystemMenus::cleanup()
{
    // A test that failed half way may leave a menu open; it is closed before the form whose window
    // is its parent goes away.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    form.reset();
    windows.reset();
}

void FormSystemMenus::minimize()
{
    form->setWindowState(vbMinimized);
    QVERIFY(QTest::qWaitForWindowExposed(icon()));
}

void FormSystemMenus::hookHearsTheCommandBeforeTheFormActs_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("unloads");
    QTest::newRow("minimize") << false << SC_MINIMIZE << vbMinimized << 0;
    QTest::newRow("restore") << true << SC_RESTORE << vbNormal << 0;
    QTest::newRow("close") << false << SC_CLOSE << vbNormal << 1;
    QTest::newRow("close while minimized") << true << SC_CLOSE << vbMinimized << 1;
    QTest::newRow("program's own item") << false << IdProgram << vbNormal << 0;
    QTest::newRow("program's own item while minimized") << true << IdProgram << vbMinimized << 0;
}

void FormSystemMenus::hookHearsTheCommandBeforeTheFormActs()
{
    QFETCH(bool, minimized);
    QFETCH(int, id);
    QFETCH(int, stateAfter);
    QFETCH(int, unloads);
    if (minimized)
        minimize();
    QStringList heard;
    // The form's state is read at the moment of the message. Had the form acted first, the text
    // would show the new state or an unloaded form.
    connect(hook, &MessageHook::message, this, [&](int msg, int wParam) {
        heard << QStringLiteral("%1 %2 state %3 unloaded %4")
                     .arg(msg)
                     .arg(wParam)
                     .arg(form->windowState())
                     .arg(form->isUnloaded());
    });
    QSignalSpy unload(form.get(), &Form::unload);

    QVERIFY(chooseSystemMenuItem(form->hWnd(), id));
    // 274 is WM_SYSCOMMAND. The state is 1 for a minimized form and 0 for a normal one, so the
    // program's own item while minimized gives "274 101 state 1 unloaded 0". A list of one entry
    // also means the hook heard it once.
    QCOMPARE(heard, QStringList(QStringLiteral("274 %1 state %2 unloaded 0").arg(id).arg(int(minimized))));
    QCOMPARE(unload.count(), unloads);
    QCOMPARE(form->isUnloaded(), unloads > 0);
    if (unloads > 0) {
        QVERIFY(!form->hWnd()->isVisible());
        QVERIFY(!icon()->isVisible());
        // Choosing close on an unloaded form is accepted but unloads nothing more, so the count
        // stays at 1.
        QVERIFY(chooseSystemMenuItem(form->hWnd(), SC_CLOSE));
        QCOMPARE(unload.count(), 1);
        return;
    }
    QCOMPARE(form->windowState(), stateAfter);
    QCOMPARE(icon()->isVisible(), stateAfter == vbMinimized);
    QCOMPARE(form->hWnd()->isVisible(), stateAfter == vbNormal);
}

void FormSystemMenus::hookPassingOnOrNot_data()
{
    QTest::addColumn<bool>("intercept");
    QTest::addColumn<bool>("passOn");
    QTest::addColumn<int>("heard");
    QTest::addColumn<int>("stateAfter");
    QTest::newRow("intercepted and passed on") << true << true << 1 << vbMinimized;
    QTest::newRow("intercepted and kept") << true << false << 1 << vbNormal;
    // passOn is off here too, yet the form minimizes: it holds back just the messages the hook
    // intercepts.
    QTest::newRow("not intercepted") << false << false << 0 << vbMinimized;
}

void FormSystemMenus::hookPassingOnOrNot()
{
    QFETCH(bool, intercept);
    QFETCH(bool, passOn);
    QFETCH(int, heard);
    QFETCH(int, stateAfter);
    // A new hook passes messages on unless told otherwise.
    QVERIFY(hook->passOn());
    hook->setMessage(WM_SYSCOMMAND, intercept);
    hook->setPassOn(passOn);
    QSignalSpy message(hook, &MessageHook::message);
    QVERIFY(chooseSystemMenuItem(form->hWnd(), SC_MINIMIZE));
    QCOMPARE(message.count(), heard);
    // Where the command is kept the hook has heard it once and the form stays as it was.
    QCOMPARE(form->windowState(), stateAfter);
}

// Pointed elsewhere, or gone, the hook hears the form no more and the form's
// commands go on.
void FormSystemMenus::hookLeavesItsWindow()
{
    QWidget elsewhere;
    QSignalSpy message(hook, &MessageHook::message);
    hook->setHwndHook(&elsewhere);
    QCOMPARE(hook->hwndHook(), &elsewhere);
    QVERIFY(chooseSystemMenuItem(form->hWnd(), IdProgram));
    QCOMPARE(message.count(), 0);
    // The choice of message made in init() moves with the hook to the new window; it is not set
    // again here.
    sendSystemCommand(&elsewhere, IdProgram);
    QCOMPARE(message.count(), 1);

    // Pointed back at the form first, so that the hook is deleted while it listens there and the
    // form has to manage without it.
    hook->setHwndHook(form->hWnd());
    delete hook;
    QVERIFY(chooseSystemMenuItem(form->hWnd(), SC_MINIMIZE));
    QCOMPARE(form->windowState(), vbMinimized);
}

void FormSystemMenus::greyingFollowsTheFormsState_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QList<int>>("enabled");
    // The form is of a fixed size and has no maximize box.
    QTest::newRow("normal") << false << QList<int>{SC_MOVE, SC_MINIMIZE, SC_CLOSE, IdProgram};
    QTest::newRow("minimized") << true << QList<int>{SC_RESTORE, SC_MOVE, SC_CLOSE, IdProgram};
}

void FormSystemMenus::greyingFollowsTheFormsState()
{
    QFETCH(bool, minimized);
    QFETCH(QList<int>, enabled);
    if (minimized)
        minimize();
    // Collected in the menu's order, which the comparison checks along with the ids.
    QList<int> shown;
    for (const SystemMenuItem& item : systemMenuItems(GetSystemMenu(form->hWnd(), false))) {
        if (item.enabled)
            shown << item.id;
    }
    QCOMPARE(shown, enabled);
}

// The menu opens over the icon at the bottom of the screen, once the
// double-click time has passed, and its restore brings the window back.
void FormSystemMenus::iconClickOpensTheMenuAtTheIcon()
{
    minimize();
    QTest::mouseClick(icon()->windowHandle(), Qt::LeftButton, {}, icon()->iconRect().center());
    // Not yet: the first click may be half of a double click, so the menu waits for that time to
    // pass.
    QVERIFY(!openPopup());
    QTRY_VERIFY(openPopup());
    QMenu* popup = openPopup();
    // The wait for the second click uses one named timer of the form, not a new one for each
    // click.
    QCOMPARE(form->findChildren<QTimer*>(QStringLiteral("SystemMenuClickWait")).size(), 1);
    QCOMPARE(popup->parentWidget(), form->hWnd());
    // Where the icon is on the screen: Qt may lag behind a window manager's placement.
    const QRect at = frameOnScreen(icon());
    // The menu ends above the icon, which has no room below it at the bottom of the screen.
    QVERIFY(popup->geometry().bottom() < at.top());
    QCOMPARE(popup->geometry().left(), at.left());
    QAction* restore = actionFor(popup, SC_RESTORE);
    QVERIFY(restore && restore->isEnabled());
    restore->trigger();
    // Triggering an action from code does not close its menu as a user's choice would.
    popup->close();
    QTRY_COMPARE(form->windowState(), vbNormal);
    QVERIFY(form->hWnd()->isVisible());
}

void FormSystemMenus::iconDoubleClickRestoresWithoutMenu()
{
    minimize();
    QTest::mouseDClick(icon()->windowHandle(), Qt::LeftButton, {}, icon()->iconRect().center());
    QCOMPARE(form->windowState(), vbNormal);
    // Twice the double-click time, so a menu still pending from the first click would have opened
    // by now.
    QTest::qWait(2 * QApplication::doubleClickInterval());
    QVERIFY(!openPopup());
}

void FormSystemMenus::altSpaceOnTheIconOpensTheFormsMenu()
{
    minimize();
    // The key goes to the icon's window, but the menu that opens belongs to the form's window.
    QTest::keyClick(icon(), Qt::Key_Space, Qt::AltModifier);
    QTRY_VERIFY(openPopup());
    QCOMPARE(openPopup()->parentWidget(), form->hWnd());
    QVERIFY(actionFor(openPopup(), SC_RESTORE)->isEnabled());
}

QTEST_MAIN(FormSystemMenus)
#include "tst_messagehook.moc"
