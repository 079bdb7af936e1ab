// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system menu every top-level window has: the desktop's standard items
// (restore, move, size, minimize, maximize, close) and whatever the program
// appends. It opens with Alt+Space on the active window, or where the caller
// asks. Choosing an item sends the window WM_SYSCOMMAND with the item's
// identifier: the window's message hooks see it first, then the standard
// commands act through the window's system-command handler, or as plain Qt
// window actions when it has none.

#include "windowing/windowmessages.h"  // WM_SYSCOMMAND and SC_MOVE

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

// A menu handle: a number issued for each window's menu, never a pointer to
// follow, so a stale or made-up handle is simply not found.
using HMENU = struct SystemMenuHandle*;

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_ENABLED = 0x0000;
constexpr unsigned MF_UNCHECKED = 0x0000;
constexpr unsigned MF_BYCOMMAND = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_SEPARATOR = 0x0800;

// The window's system menu, made with the standard items on first use. With
// `revert` the menu goes back to the standard items alone and the result is
// null. Null for a null window.
HMENU GetSystemMenu(QWidget* window, bool revert);

// Adds an item at the end: MF_SEPARATOR (text unused) or a string item,
// optionally MF_CHECKED and MF_GRAYED. A tab in the text sets off the
// shortcut shown beside it. Returns 1, or 0 for a bad handle or flags it does
// not know.
int AppendMenu(HMENU menu, unsigned flags, int id, const QString& text);

// The item whose identifier is `position` (MF_BYCOMMAND) takes the new
// identifier, flags and text: the flags replace its check mark, greying and
// kind. Returns 1, or 0 for a bad handle, unknown flags or no such item.
int ModifyMenu(HMENU menu, int position, unsigned flags, int newId, const QString& text);

// One item as the menu would show it if it opened now. The standard items are
// greyed by the window's state of the moment, whatever their own flags say.
struct SystemMenuItem {
    int id = 0;
    QString text;
    QString shortcut;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
};

// The items top to bottom; empty for a bad handle.
[[nodiscard]] QList<SystemMenuItem> systemMenuItems(HMENU menu);
// The first item with identifier `id`; none for a bad handle or no such item.
[[nodiscard]] std::optional<SystemMenuItem> systemMenuItem(HMENU menu, int id);

// Opens the window's menu as a popup below `anchor` (global pixels), or above
// it when there is no room below. Without an anchor it opens at the top left
// of the window's client area, under its title bar. The item chosen is sent
// once the popup has closed.
void showSystemMenu(QWidget* window, std::optional<QRect> anchor = std::nullopt);

// Chooses item `id` of the window's menu as a click in the popup would, but at
// once. Returns false, sending nothing, when the window has no such item or
// it is greyed or a separator.
bool chooseSystemMenuItem(QWidget* window, int id);

// Sends WM_SYSCOMMAND `command` to the window: its hooks, then the standard
// action. Program identifiers have no standard action.
void sendSystemCommand(QWidget* window, int command);

// Sees the messages sent to a window before the window acts on them.
class WindowMessageHook {
public:
    virtual ~WindowMessageHook() = default;
    // True keeps the message from going on to the window.
    virtual bool windowMessage(int message, int wParam) = 0;
};

// Hooks see a message in the order they were installed; the first that keeps
// it ends its way. A hook removes itself before it goes.
void installWindowMessageHook(QWidget* window, WindowMessageHook* hook);
void removeWindowMessageHook(QWidget* window, WindowMessageHook* hook);

// How a window of a toolkit of its own carries out the standard commands.
class SystemCommandHandler {
public:
    virtual ~SystemCommandHandler() = default;
    // False leaves `command` to the plain window action.
    virtual bool systemCommand(int command) = 0;
    // Whether the window counts as minimized, for the greying of its menu.
    [[nodiscard]] virtual bool isMinimized() const = 0;
};

// `handler` (nullptr: none) serves the window until replaced or removed.
void setSystemCommandHandler(QWidget* window, SystemCommandHandler* handler);

// Alt+Space on `standIn` (a minimized window's icon) opens `window`'s menu.
void setSystemMenuStandIn(QWidget* standIn, QWidget* window);
