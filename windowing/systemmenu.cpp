// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/systemmenu.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace {

// Keeps an editable system menu for each window that needs one, and turns a chosen item into a
// command for that window. The menu record is made on first use and filed in two tables, by window
// and by handle number, and it leaves both when its window is destroyed. Clicks in the popup and
// direct choices both end in sendSystemCommand, which asks the hooks, then the handler, and last
// falls back to the plain Qt action. Item states are worked out from the window whenever the items
// are asked for, not stored. Hooks may close the window, so its survival is checked before the
// command goes further.
constexpr unsigned knownFlags = MF_GRAYED | MF_CHECKED | MF_SEPARATOR;

struct MenuEntry {
    int id = 0;
    QString text;
    QString shortcut;
    unsigned flags = MF_STRING;
};

MenuEntry makeEntry(int id, unsigned flags, const QString& text)
{
    // A separator drops its text but keeps its identifier, so ModifyMenu can still find it.
    if (flags & MF_SEPARATOR)
        return {id, {}, {}, flags};
    // Split at the first tab: "閉じる(&C)\tAlt+F4" becomes the text "閉じる(&C)" and the shortcut
    // "Alt+F4". A second tab would stay in the shortcut.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {id, text, {}, flags};
    return {id, text.left(tab), text.mid(tab + 1), flags};
}

std::vector<MenuEntry> standardEntries()
{
    return {
        makeEntry(SC_RESTORE, MF_STRING, QStringLiteral("元のサイズに戻す(&R)")),
        makeEntry(SC_MOVE, MF_STRING, QStringLiteral("移動(&M)")),
        makeEntry(SC_SIZE, MF_STRING, QStringLiteral("サイズ変更(&S)")),
        makeEntry(SC_MINIMIZE, MF_STRING, QStringLiteral("アイコン化(&N)")),
        makeEntry(SC_MAXIMIZE, MF_STRING, QStringLiteral("最大化(&X)")),
        makeEntry(0, MF_SEPARATOR, {}),
        makeEntry(SC_CLOSE, MF_STRING, QStringLiteral("閉じる(&C)\tAlt+F4")),
    };
}

// Tells the items greyed by window state from the program's own, which are greyed by MF_GRAYED; it
// also decides which commands have a built-in action.
bool isStandardCommand(int id)
{
    switch (id) {
    case SC_RESTORE:
    case SC_MOVE:
    case SC_SIZE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE:
        return true;
    default:
        return false;
    }
}

// What a window keeps of its system menu: the items, the hooks and the
// handler. A child of the window, so that it goes when the window goes.
class WindowSystemMenu : public QObject {
public:
    explicit WindowSystemMenu(QWidget* window);
    ~WindowSystemMenu() override;

    [[nodiscard]] HMENU handle() const { return reinterpret_cast<HMENU>(number_); }

    // Both the QObject parent and the key in menusByWindow, so it must not change during the
    // menu's life.
    QWidget* const window;
    std::vector<MenuEntry> entries = standardEntries();
    // Hooks and handler are borrowed pointers: the menu never deletes them, so each must be
    // removed before it is destroyed.
    QList<WindowMessageHook*> hooks;
    SystemCommandHandler* handler = nullptr;
    QPointer<QWidget> standsFor;  // the window whose menu this one's icon opens

private:
    quintptr number_;
};

QHash<const QWidget*, WindowSystemMenu*>& menusByWindow()
{
    static QHash<const QWidget*, WindowSystemMenu*> menus;
    return menus;
}

QHash<quintptr, WindowSystemMenu*>& menusByNumber()
{
    static QHash<quintptr, WindowSystemMenu*> menus;
    return menus;
}

WindowSystemMenu::WindowSystemMenu(QWidget* owner) : QObject(owner), window(owner)
{
    // Counting starts at 1, so a handle is never null, and a number is not issued again, so an old
    // handle cannot reach a newer window's menu.
    static quintptr lastNumber = 0;
    number_ = ++lastNumber;
    menusByWindow().insert(window, this);
    menusByNumber().insert(number_, this);
}

// Runs while the window is itself being destroyed, so the pointer serves only as a table key here
// and is not followed.
WindowSystemMenu::~WindowSystemMenu()
{
    menusByWindow().remove(window);
    menusByNumber().remove(number_);
}

WindowSystemMenu* existingMenu(const QWidget* window)
{
    return menusByWindow().value(window);
}

WindowSystemMenu* menuOf(HMENU menu)
{
    return menusByNumber().value(reinterpret_cast<quintptr>(menu));
}

void ensureAltSpace();

// Callers rule out a null window first. Making a menu is also what gets the Alt+Space filter
// installed, so a program that never touches a system menu has no filter.
WindowSystemMenu* menuFor(QWidget* window)
{
    if (WindowSystemMenu* found = existingMenu(window))
        return found;
    ensureAltSpace();
    return new WindowSystemMenu(window);
}

// The window's state as the greying of the standard items reads it.
struct WindowLook {
    bool minimized = false;
    bool maximized = false;
    bool fixedSize = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
};

WindowLook lookOf(const WindowSystemMenu& menu)
{
    const QWidget* window = menu.window;
    WindowLook look;
    // The handler's answer replaces Qt's, since its window may count as minimized without Qt
    // knowing.
    look.minimized = menu.handler ? menu.handler->isMinimized() : window->isMinimized();
    // Qt can report a window as both minimized and maximized. Minimized wins here, so such a
    // window can still be moved, and maximized if it has the box.
    look.maximized = !look.minimized && window->isMaximized();
    look.fixedSize = window->minimumSize() == window->maximumSize();
    look.minimizeBox = window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
    look.maximizeBox = window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
    return look;
}

// An icon can still be moved about, so Move is greyed only for a maximized window.
bool standardItemEnabled(int id, const WindowLook& look)
{
    switch (id) {
    case SC_RESTORE:
        return look.minimized || look.maximized;
    case SC_MOVE:
        return !look.maximized;
    case SC_SIZE:
        return !look.fixedSize && !look.minimized && !look.maximized;
    case SC_MINIMIZE:
        return look.minimizeBox && !look.minimized;
    case SC_MAXIMIZE:
        return look.maximizeBox && !look.maximized;
    default:
        return true;
    }
}

SystemMenuItem shownItem(const MenuEntry& entry, const WindowLook& look)
{
    SystemMenuItem item;
    item.id = entry.id;
    item.text = entry.text;
    item.shortcut = entry.shortcut;
    item.separator = entry.flags & MF_SEPARATOR;
    item.checked = entry.flags & MF_CHECKED;
    // Standard identifiers ignore MF_GRAYED even when the program added or changed the item:
    // SC_CLOSE appended with MF_GRAYED still shows as enabled.
    item.enabled = !item.separator &&
                   (isStandardCommand(entry.id) ? standardItemEnabled(entry.id, look) : !(entry.flags & MF_GRAYED));
    return item;
}

QList<SystemMenuItem> shownItems(const WindowSystemMenu& menu)
{
    const WindowLook look = lookOf(menu);
    QList<SystemMenuItem> items;
    for (const MenuEntry& entry : menu.entries)
        items.append(shownItem(entry, look));
    return items;
}

// The hooks may remove themselves, or close the window, while they run.
bool keptByHook(QWidget* window, int message, int wParam)
{
    // Walks a copy of the list, because a hook may change the real one. Each hook is looked up
    // again just before its call, since one removed by an earlier hook may already be deleted. A
    // hook added meanwhile waits for the next message. A window that has gone counts as kept,
    // which stops the caller from acting on it.
    const QPointer<QWidget> alive(window);
    const WindowSystemMenu* menu = existingMenu(window);
    const QList<WindowMessageHook*> hooks = menu ? menu->hooks : QList<WindowMessageHook*>();
    for (WindowMessageHook* hook : hooks) {
        if (!alive)
            return true;
        menu = existingMenu(window);
        if (menu && menu->hooks.contains(hook) && hook->windowMessage(message, wParam))
            return true;
    }
    return !alive;
}

void plainAction(QWidget* window, int command)
{
    // Null until the window has a native window; move and resize then do nothing.
    QWindow* handle = window->windowHandle();
    switch (command) {
    case SC_RESTORE:
        window->showNormal();
        break;
    case SC_MINIMIZE:
        window->showMinimized();
        break;
    case SC_MAXIMIZE:
        window->showMaximized();
        break;
    case SC_CLOSE:
        window->close();
        break;
    case SC_MOVE:
        if (handle)
            handle->startSystemMove();
        break;
    case SC_SIZE:
        if (handle)
            handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        break;
    }
}

void standardAction(QWidget* window, int command)
{
    if (!isStandardCommand(command))
        return;
    const WindowSystemMenu* menu = existingMenu(window);
    // A handler that returns true may have closed the window, as nothing touches it afterwards.
    // One that returns false must leave it alive for the plain action.
    if (menu && menu->handler && menu->handler->systemCommand(command))
        return;
    plainAction(window, command);
}

// Below the anchor, or above it when the screen ends first (an icon at the
// bottom of the screen).
QPoint popupPlace(const QRect& anchor, QSize size)
{
    // Top plus height, because QRect::bottom() is one pixel less. With an anchor at 740, 20 high,
    // a menu 200 high and an area ending at 768, below would reach 960, so the menu goes to 540.
    // If neither side has room, it stays below.
    const QPoint below(anchor.left(), anchor.top() + anchor.height());
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return below;
    const QRect area = screen->availableGeometry();
    const bool fitsBelow = below.y() + size.height() <= area.y() + area.height();
    const bool fitsAbove = anchor.top() - size.height() >= area.top();
    return fitsBelow || !fitsAbove ? below : QPoint(anchor.left(), anchor.top() - size.height());
}

QMenu* buildPopup(QWidget* window, const WindowSystemMenu& menu)
{
    auto* popup = new QMenu(window);
    popup->setObjectName(QStringLiteral("SystemMenu"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const SystemMenuItem& item : shownItems(menu)) {
        if (item.separator) {
            popup->addSeparator();
            continue;
        }
        // The tab makes Qt draw the shortcut in its own column; it is text only and binds no key.
        QAction* action =
            popup->addAction(item.shortcut.isEmpty() ? item.text : item.text + QLatin1Char('\t') + item.shortcut);
        action->setData(item.id);
        // Must precede setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        // Sent once the popup has gone, as the desktop posted it.
        QObject::connect(action, &QAction::triggered, window, [window, id = item.id] {
            // The window is the timer's context object, so if it is destroyed before the timer
            // fires, the call is dropped and the captured pointer is never used.
            QTimer::singleShot(0, window, [window, id] { sendSystemCommand(window, id); });
        });
    }
    return popup;
}

// Alt+Space on whatever window has the keyboard, unless a popup is open.
class AltSpaceFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // As an application-wide filter this sees events for every kind of object; the widget test
        // is what permits the cast to QWidget below.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || QApplication::activePopupWidget())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Alt, so Alt+Shift+Space passes through, and holding the
        // keys down opens just one menu.
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::AltModifier || key->isAutoRepeat())
            return false;
        openFor(static_cast<QWidget*>(watched)->window());
        return true;
    }

private:
    static void openFor(QWidget* window)
    {
        const WindowSystemMenu* menu = existingMenu(window);
        // The stood-for window's menu opens beside the icon's frame. Once that window is gone the
        // QPointer is null and the icon's own menu opens instead.
        if (menu && menu->standsFor)
            showSystemMenu(menu->standsFor, window->frameGeometry());
        else
            showSystemMenu(window);
    }
};

void ensureAltSpace()
{
    static QPointer<AltSpaceFilter> filter;
    // Without an application nothing is installed, and the next new menu tries again.
    if (filter || !qApp)
        return;
    filter = new AltSpaceFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

HMENU GetSystemMenu(QWidget* window, bool revert)
{
    if (!window)
        return nullptr;
    WindowSystemMenu* menu = menuFor(window);
    if (!revert)
        return menu->handle();
    // Only the items are reset: hooks, handler and handles already given out stay valid.
    menu->entries = standardEntries();
    return nullptr;
}

int AppendMenu(HMENU menu, unsigned flags, int id, const QString& text)
{
    WindowSystemMenu* found = menuOf(menu);
    // A single unknown bit refuses the whole call: 0x0009 (checked and greyed) is accepted, 0x0002
    // is not.
    if (!found || (flags & ~knownFlags))
        return 0;
    found->entries.push_back(makeEntry(id, flags, text));
    return 1;
}

int ModifyMenu(HMENU menu, int position, unsigned flags, int newId, const QString& text)
{
    WindowSystemMenu* found = menuOf(menu);
    if (!found || (flags & ~knownFlags))
        return 0;
    for (MenuEntry& entry : found->entries) {
        // Only the first match changes, and it keeps its place. Giving a standard item a program
        // identifier also ends its greying by window state.
        if (entry.id == position) {
            entry = makeEntry(newId, flags, text);
            return 1;
        }
    }
    return 0;
}

QList<SystemMenuItem> systemMenuItems(HMENU menu)
{
    const WindowSystemMenu* found = menuOf(menu);
    return found ? shownItems(*found) : QList<SystemMenuItem>();
}

std::optional<SystemMenuItem> systemMenuItem(HMENU menu, int id)
{
    for (const SystemMenuItem& item : systemMenuItems(menu)) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

void showSystemMenu(QWidget* window, std::optional<QRect> anchor)
{
    if (!window)
        return;
    QMenu* popup = buildPopup(window, *menuFor(window));
    // The default anchor has no height, so "below" it is the client corner itself.
    const QRect at = anchor.value_or(QRect(window->mapToGlobal(QPoint(0, 0)), QSize(0, 0)));
    // Returns at once with the menu open; the choice arrives later through the actions'
    // connections.
    popup->popup(popupPlace(at, popup->sizeHint()));
}

bool chooseSystemMenuItem(QWidget* window, int id)
{
    if (!window)
        return false;
    for (const SystemMenuItem& item : shownItems(*menuFor(window))) {
        // Separators are passed over, so a program item that shares the standard separator's
        // identifier 0 can still be found. The first match decides: if it is greyed, a later
        // duplicate is not tried.
        if (item.id != id || item.separator)
            continue;
        if (!item.enabled)
            return false;
        sendSystemCommand(window, id);
        return true;
    }
    return false;
}

void sendSystemCommand(QWidget* window, int command)
{
    if (!window)
        return;
    const QPointer<QWidget> alive(window);
    // Program identifiers go through the hooks as well, and that is the only place they have an
    // effect.
    if (keptByHook(window, WM_SYSCOMMAND, command) || !alive)
        return;
    standardAction(window, command);
}

void installWindowMessageHook(QWidget* window, WindowMessageHook* hook)
{
    if (!window || !hook)
        return;
    WindowSystemMenu* menu = menuFor(window);
    // A hook installed twice is kept once, at its first position, so it sees each message once.
    if (!menu->hooks.contains(hook))
        menu->hooks.append(hook);
}

void removeWindowMessageHook(QWidget* window, WindowMessageHook* hook)
{
    // Looks up without creating, so removing from a null window or one without a menu does
    // nothing.
    if (WindowSystemMenu* menu = existingMenu(window))
        menu->hooks.removeAll(hook);
}

void setSystemCommandHandler(QWidget* window, SystemCommandHandler* handler)
{
    if (!window)
        return;
    // Setting a handler makes the menu if needed; clearing one never does.
    if (handler)
        menuFor(window)->handler = handler;
    else if (WindowSystemMenu* menu = existingMenu(window))
        menu->handler = nullptr;
}

void setSystemMenuStandIn(QWidget* standIn, QWidget* window)
{
    if (standIn)
        menuFor(standIn)->standsFor = window;
}
