// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window manager and the X server say about the program's windows,
// read on a connection of the test's own, never through Qt: which window
// manager runs, a window's frame on the screen, its transient owner, its
// _NET_WM_STATE, and the stacking order the manager keeps.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// True when a window manager names itself on the root window.
[[nodiscard]] bool windowManagerRuns();

// The X window of a top-level widget (created if it was not yet).
[[nodiscard]] unsigned long xWindow(QWidget* window);

// The window's frame as the server has it, in root pixels: the client's place
// widened by the _NET_FRAME_EXTENTS the manager has set (none without one).
[[nodiscard]] QRect frameOnScreen(QWidget* window);

// Waits until Qt's idea of where the window's client area is on the screen
// agrees with the server's; false after about five seconds. Under a window
// manager Qt learns the place late, from the events that follow a move;
// QTest places its events by Qt's idea, while a drop target asks the server
// what lies under the pointer (QApplication::widgetAt), so a synthetic drag
// in that gap drops on nothing.
[[nodiscard]] bool waitUntilQtKnowsThePlace(QWidget* window);

// The frame the manager has said it puts around the window
// (_NET_FRAME_EXTENTS); none without a manager.
[[nodiscard]] QMargins frameExtents(QWidget* window);

// The window WM_TRANSIENT_FOR names, 0 for none.
[[nodiscard]] unsigned long transientFor(QWidget* window);

// The atom names of the window's _NET_WM_STATE.
[[nodiscard]] QStringList netWmState(QWidget* window);

// The sizes of the icons the window's _NET_WM_ICON holds, in its order.
[[nodiscard]] QList<QSize> netWmIconSizes(QWidget* window);

// What a window list shows of the window: its _NET_WM_NAME, and its WM_CLASS
// (instance and class).
[[nodiscard]] QString netWmName(QWidget* window);
[[nodiscard]] QStringList wmClass(QWidget* window);

// The work area the manager keeps on the root window (_NET_WORKAREA), root
// pixels; the whole screen where there is none.
[[nodiscard]] QRect workArea();

// A panel along the bottom of the screen, `height` pixels high, as a desktop
// has one: a dock window whose strut keeps other windows off it. Only a
// window manager takes the strut out of the work area.
class Dock {
public:
    explicit Dock(int height);
    ~Dock();
    Dock(const Dock&) = delete;
    Dock& operator=(const Dock&) = delete;

private:
    unsigned long window_ = 0;
};

// The managed windows bottom to top (_NET_CLIENT_LIST_STACKING).
[[nodiscard]] QList<unsigned long> stackingOrder();

// Asks the manager to minimize `window`, as its own button or a taskbar
// does: a WM_CHANGE_STATE request for the iconic state, which leaves the
// window's own hints as the program set them.
void requestIconify(QWidget* window);

// Asks the manager to activate `window` and raise it, as a click on it or on
// its taskbar entry would (_NET_ACTIVE_WINDOW, source: a pager).
void requestActivation(QWidget* window);

// The window that has the keyboard focus.
[[nodiscard]] unsigned long focusedWindow();

// Real pointer input (XTest, through xdotool) at root pixels: what a window
// manager sees and may act on, as it does for the user's own hand, where
// QTest's events go to the program alone and place themselves by Qt's idea
// of where a window is. Each returns once the events have reached the
// program's widgets (a manager holding the pointer for a moment included),
// false when xdotool could not be run or they did not arrive.
[[nodiscard]] bool realClick(QPoint screen, Qt::MouseButton button = Qt::LeftButton, int count = 1);
[[nodiscard]] bool realDrag(QPoint from, QPoint to);
// The steps of a drag one by one, for a drag a window manager takes over.
[[nodiscard]] bool realPress(QPoint screen, Qt::MouseButton button = Qt::LeftButton);
[[nodiscard]] bool realMove(QPoint screen);
[[nodiscard]] bool realRelease(Qt::MouseButton button = Qt::LeftButton);

// Real key presses (XTest, through xdotool) to the window with the focus,
// each an xdotool key name ("Right", "shift+Left"); returns once the program
// has read them.
[[nodiscard]] bool realKeys(const QStringList& keys);

// Waits (processing events) until `done` holds or about five seconds pass.
template <class Done> bool waitFor(Done done);

#include <QCoreApplication>
#include <QTest>

template <class Done> bool waitFor(Done done)
{
    for (int i = 0; i < 250; ++i) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}
