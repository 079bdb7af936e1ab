// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/windowclass.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// Groups windows under a class name so that they share one cursor. The name sits on the widget as
// a dynamic property and leads to a table entry with the cursor and the member windows. Setting
// the cursor through one member therefore reaches the others, and later registrations pick it up.
const char* const classProperty = "windowClass";

struct WindowClass {
    HCURSOR cursor;
    // Destroyed windows leave null entries, which are swept out before the list is added to or
    // walked.
    QList<QPointer<QWidget>> windows;
};

QHash<QString, WindowClass>& windowClasses()
{
    static QHash<QString, WindowClass> classes;
    return classes;
}

WindowClass* classOf(QWidget* window)
{
    if (!window)
        return nullptr;
    const QVariant name = window->property(classProperty);
    // A property that was never set reads as invalid, which marks a window of no class.
    if (!name.isValid())
        return nullptr;
    const auto found = windowClasses().find(name.toString());
    return found == windowClasses().end() ? nullptr : &found.value();
}

void showClassCursor(QWidget* window, const HCURSOR& cursor)
{
    if (cursor)
        window->setCursor(*cursor);
    else
        window->unsetCursor();
}

}  // namespace

void RegisterWindowClass(QWidget* window, const QString& className)
{
    window->setProperty(classProperty, className);
    // The first use of a name creates its class, with a null cursor.
    WindowClass& windowClass = windowClasses()[className];
    windowClass.windows.removeAll(nullptr);
    windowClass.windows.append(window);
    // Without a class cursor the window keeps its own, whereas SetClassWord with null unsets the
    // cursor on the members.
    if (windowClass.cursor)
        showClassCursor(window, windowClass.cursor);
}

HCURSOR GetClassWord(QWidget* window, int index)
{
    const WindowClass* windowClass = classOf(window);
    return index == GCW_HCURSOR && windowClass ? windowClass->cursor : nullptr;
}

HCURSOR SetClassWord(QWidget* window, int index, const HCURSOR& cursor)
{
    WindowClass* windowClass = classOf(window);
    if (index != GCW_HCURSOR || !windowClass)
        return nullptr;
    HCURSOR previous = std::exchange(windowClass->cursor, cursor);
    windowClass->windows.removeAll(nullptr);
    for (const QPointer<QWidget>& member : std::as_const(windowClass->windows))
        showClassCursor(member, cursor);
    return previous;
}

HINSTANCE GetWindowWord(QWidget* window, int index)
{
    return index == GWW_HINSTANCE && window ? programInstance() : 0;
}
