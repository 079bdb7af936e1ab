// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/windowpos.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int toScreen(double logical, double ratio)
{
    return int(std::lround(logical * ratio));
}

bool isTopmost(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// A window manager keeps topmost windows above the others; without one (a
// bare X server) nothing would. So whenever another window of ours is shown or
// raised, the topmost ones are raised again once that has reached the screen.
class TopmostKeeper : public QObject {
public:
    using QObject::QObject;
    void track(QWidget* window)
    {
        forgetGone();
        if (std::find(windows_.begin(), windows_.end(), window) == windows_.end())
            windows_.emplace_back(window);
        qApp->installEventFilter(this);
    }
    void untrack(QWidget* window)
    {
        std::erase(windows_, window);
        forgetGone();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::Show && type != QEvent::ZOrderChange)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && !isTopmost(widget) && !raisePending_) {
            raisePending_ = true;
            QTimer::singleShot(0, this, &TopmostKeeper::raiseTopmost);
        }
        return false;
    }

private:
    void raiseTopmost()
    {
        raisePending_ = false;
        forgetGone();
        for (const QPointer<QWidget>& window : windows_) {
            if (window->isVisible())
                window->raise();
        }
    }
    void forgetGone()
    {
        std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull() || !isTopmost(w); });
        if (windows_.empty())
            qApp->removeEventFilter(this);
    }

    std::vector<QPointer<QWidget>> windows_;
    bool raisePending_ = false;
};

// Owned by the application, as the windows it watches are.
TopmostKeeper& topmostKeeper()
{
    static QPointer<TopmostKeeper> keeper;
    if (!keeper)
        keeper = new TopmostKeeper(qApp);
    return *keeper;
}

// The flag goes to the window that is already on screen as well, without
// hiding and recreating it as setWindowFlags() would.
void setTopmost(QWidget* window, bool topmost)
{
    if (isTopmost(window) == topmost)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
    if (topmost)
        topmostKeeper().track(window);
    else
        topmostKeeper().untrack(window);
}

void stack(QWidget* window, InsertAfter insertAfter)
{
    switch (insertAfter) {
    case InsertAfter::Topmost:
        setTopmost(window, true);
        window->raise();
        break;
    case InsertAfter::NoTopmost:
        setTopmost(window, false);
        break;
    case InsertAfter::Top:
        window->raise();
        break;
    case InsertAfter::Bottom:
        window->lower();
        break;
    }
}

void moveTo(QWidget* window, int x, int y)
{
    const RECT now = GetWindowRect(window);
    if (now.left == x && now.top == y)
        return;
    const double ratio = window->devicePixelRatioF();
    window->move(QPoint(int(std::lround(x / ratio)), int(std::lround(y / ratio))));
}

// The outer size less the frame; the window's own size limits still apply.
void resizeTo(QWidget* window, int cx, int cy)
{
    const RECT now = GetWindowRect(window);
    if (now.right - now.left == cx && now.bottom - now.top == cy)
        return;
    const double ratio = window->devicePixelRatioF();
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(int(std::lround(cx / ratio)) - frame.width(), int(std::lround(cy / ratio)) - frame.height());
}

// Qt hands the attribute to the native window only as it makes it; a window
// made already is told through the same property, which its show reads.
void showWithoutActivating(QWidget* window)
{
    const bool was = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    QWindow* made = window->windowHandle();
    if (made)
        made->setProperty("_q_showWithoutActivating", true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, was);
    if (made)
        made->setProperty("_q_showWithoutActivating", was);
}

}  // namespace

RECT GetWindowRect(HWND window)
{
    if (!window)
        return {};
    // Where the window is asked to be, as the old desktop's moves took
    // effect at once: a window manager's placement reaches the server later.
    const QRect outer =
        window->isWindow() ? window->frameGeometry() : QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const double ratio = window->devicePixelRatioF();
    return {toScreen(outer.left(), ratio), toScreen(outer.top(), ratio), toScreen(outer.left() + outer.width(), ratio),
            toScreen(outer.top() + outer.height(), ratio)};
}

int SetWindowPos(HWND window, InsertAfter insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    if (!window)
        return 0;
    if (!(flags & SWP_NOZORDER))
        stack(window, insertAfter);
    if (!(flags & SWP_NOMOVE))
        moveTo(window, x, y);
    if (!(flags & SWP_NOSIZE))
        resizeTo(window, cx, cy);
    if (flags & SWP_HIDEWINDOW) {
        window->hide();
        return 1;
    }
    if (flags & SWP_SHOWWINDOW && (flags & SWP_NOACTIVATE))
        showWithoutActivating(window);
    else if (flags & SWP_SHOWWINDOW)
        window->show();
    if (!(flags & SWP_NOACTIVATE))
        window->activateWindow();
    return 1;
}
