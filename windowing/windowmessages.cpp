// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/windowmessages.h"

#include "windowing/x11windowframe.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Moves a window with the pointer until every button is up: the move the
// window manager would have made.
class PointerMove : public QObject {
public:
    explicit PointerMove(QWidget* window)
        : QObject(window), window_(window), grip_(QCursor::pos() - window->frameGeometry().topLeft())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool move = event->type() == QEvent::MouseMove;
        if (!move && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (move && window_)
            window_->move(mouse->globalPosition().toPoint() - grip_);
        if (mouse->buttons() == Qt::NoButton || !window_)
            deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint grip_;
};

// The window manager moves the window from where Qt believes it is; Qt may
// not have heard where the manager placed it, and the window would jump.
void startMove(QWidget* window)
{
    window->winId();
    if (const auto frame = windowFrameOnScreen(window); frame && window->windowHandle())
        window->windowHandle()->setFramePosition(frame->topLeft());
    if (window->windowHandle() && window->windowHandle()->startSystemMove())
        return;
    new PointerMove(window);
}

}  // namespace

void ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

qintptr SendMessage(QWidget* hWnd, unsigned message, quintptr wParam, qintptr)
{
    if (hWnd && message == WM_SYSCOMMAND && wParam == (SC_MOVE | HTCAPTION))
        startMove(hWnd->window());
    return 0;
}
