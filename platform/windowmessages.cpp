#include "windowmessages.h"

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

void startMove(QWidget* window)
{
    window->winId();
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
