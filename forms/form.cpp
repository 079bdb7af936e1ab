// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "application.h"
#include "color.h"
#include "formsystemmenu.h"
#include "iconicwindow.h"
#include "screen.h"
#include "windowing/modalowner.h"
#include "windowing/x11windowframe.h"
#include "windowing/x11windowicon.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cmath>

class FormWindow : public QWidget {
public:
    FormWindow(Form* form, Qt::WindowFlags flags) : QWidget(nullptr, flags), form_(form) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        form_->presentToWindowManager();
        QWidget::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        form_->closeRequested();
        event->accept();
    }
    // Minimized by the window manager's own button, or by showMinimized().
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            form_->windowMinimized();
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            emit form_->activate();
        QWidget::changeEvent(event);
    }

private:
    Form* form_;
};

// The client area. Its picture is kept in an image that only grows, so that
// lines drawn on the form survive being covered, uncovered and resized.
class FormSurface : public QWidget {
public:
    FormSurface(QWidget* parent, QColor background) : QWidget(parent), background_(background) {}

    void drawLine(QPoint from, QPoint to, QColor colour, int width)
    {
        // The image must reach one pixel past the furthest end: a line from (10, 20) to (300, 5)
        // needs 301 x 21. The bound limits what far-off coordinates can allocate; the painter
        // clips what lies beyond.
        ensureSize(
            QSize(std::max(from.x(), to.x()) + 1, std::max(from.y(), to.y()) + 1).boundedTo(QSize(16384, 16384)));
        QPainter painter(&kept_);
        // Width 0 is Qt's cosmetic pen, one pixel wide.
        painter.setPen(QPen(colour, width <= 1 ? 0 : width));
        painter.drawLine(from, to);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { ensureSize(size()); }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), background_);
        painter.drawImage(event->rect().topLeft(), kept_, event->rect());
    }

private:
    void ensureSize(QSize wanted)
    {
        // Each dimension grows on its own: 800 x 600 asked for 300 x 900 becomes 800 x 900. A
        // smaller request changes nothing, so shrinking the window loses no drawing.
        const QSize size = kept_.size().expandedTo(wanted);
        if (size == kept_.size())
            return;
        QImage grown(size, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the added area needs the background before the
        // old picture is copied in.
        grown.fill(background_);
        // The temporary painter ends with this statement, so nothing is still painting on the
        // image when it is assigned.
        QPainter(&grown).drawImage(0, 0, kept_);
        kept_ = grown;
    }

    QColor background_;
    QImage kept_;
};

namespace {

// A window's place, twips of the screen, in its pixels.
int screenPixels(double twips)
{
    return int(std::lround(twips / screenTwipsPerPixel()));
}

Qt::WindowFlags windowFlags(const FormDesign& design)
{
    if (!design.titleBar)
        return Qt::Window | Qt::FramelessWindowHint;
    // CustomizeWindowHint turns off Qt's default title bar hints, so a button the design leaves
    // out stays out.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (design.minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (design.maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

Form::Form(const FormDesign& design, QObject* parent)
    : QObject(parent), window_(std::make_unique<FormWindow>(this, windowFlags(design))),
      iconic_(std::make_unique<IconicWindow>()), backColor_(design.backColor), drawWidth_(design.drawWidth),
      size_(design.outerTwips), designHeight_(design.outerTwips.height())
{
    setObjectName(design.name);
    window_->setObjectName(design.name);
    setCaption(design.caption);
    buildIcon(design);
    // The bar and the surface are children of the window, which deletes them; the form's own
    // pointers to them do not own.
    menuBar_ = new QMenuBar(window_.get());
    surface_ = new FormSurface(window_.get(), toQColor(backColor_));
    surface_->setObjectName(design.name + QStringLiteral("Surface"));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(surface_);
    ControlDrag::registerTarget(surface_, this);
    // Controls go on the surface and menus on the bar, so both must exist by now.
    buildControls(design);
    buildMenus(design);
    hasMenus_ = !design.menus.empty();
    if (!hasMenus_)
        menuBar_->hide();
    applySize();
    installSystemMenu(*this);
}

Form::~Form()
{
    // The surface is still alive here: window_ is destroyed only after this body, and the form's
    // QObject children after that.
    ControlDrag::unregisterTarget(surface_);
}

void Form::buildIcon(const FormDesign& design)
{
    iconic_->setObjectName(design.name + QStringLiteral("Icon"));
    const QPixmap icon = loadFormIcon(design.icon);
    window_->setWindowIcon(icon);
    iconic_->setIcon(icon);
    if (!design.icon.isEmpty() && !QPixmap(design.icon).isNull()) {
        iconSizes_ = QIcon(icon);
        for (const QString& file : design.iconSizes)
            iconSizes_.addFile(file);
    }
    connect(iconic_.get(), &IconicWindow::clicked, this, &Form::iconClicked);
    connect(iconic_.get(), &IconicWindow::doubleClicked, this, [this] { setWindowState(vbNormal); });
    connect(iconic_.get(), &IconicWindow::closeRequested, this, &Form::close);
}

// Taskbars and window lists read the native window: it gets every size of the
// icon (the program's where the design has none) and a name where the design
// has no caption, while the form keeps its own icon and caption. Done at each
// show, as a window made again starts from the widget's.
void Form::presentToWindowManager()
{
    QWindow* native = window_->windowHandle();
    if (!native)
        return;
    setWindowManagerIcon(window_.get(), iconSizes_.isNull() ? App().icon() : iconSizes_);
    if (window_->windowTitle().isEmpty() && !App().title().isEmpty())
        native->setTitle(App().title());
}

QWidget* Form::hWnd() const
{
    return window_.get();
}

QWidget* Form::surface() const
{
    return surface_;
}

QString Form::caption() const
{
    return window_->windowTitle();
}

void Form::setCaption(const QString& caption)
{
    window_->setWindowTitle(caption);
    iconic_->setCaption(caption);
}

void Form::move(double left, double top)
{
    position_ = QPointF(left, top);
    window_->move(screenPixels(left), screenPixels(top));
}

void Form::setHeight(double height)
{
    size_.setHeight(height);
    applySize();
}

void Form::fitClientHeight(double height)
{
    // The size hint serves before the bar is laid out. At 15 twips per pixel a 22 pixel bar adds
    // 330, so a client height of 3000 asks for 3330; a design height of 4000 would win.
    const double menuBar = (hasMenus_ ? menuBar_->sizeHint().height() : 0) * formTwipsPerPixel();
    setHeight(std::max(designHeight_, menuBar + height));
}

void Form::applySize()
{
    // A fixed size also keeps the user from resizing the window.
    window_->setFixedSize(twipsToPixels(size_.width()), twipsToPixels(size_.height()));
}

// From the window's own size: the surface takes its size only once laid out.
double Form::scaleWidth() const
{
    return window_->width() * formTwipsPerPixel();
}

double Form::scaleHeight() const
{
    return (window_->height() - menuBarHeight()) * formTwipsPerPixel();
}

int Form::menuBarHeight() const
{
    if (!hasMenus_)
        return 0;
    // Until the bar is shown its height is not settled, so the size hint stands in.
    return menuBar_->isVisible() ? menuBar_->height() : menuBar_->sizeHint().height();
}

double Form::textWidth(const QString& text) const
{
    return QFontMetricsF(surface_->font()).horizontalAdvance(text) * formTwipsPerPixel();
}

double Form::textHeight(const QString& text) const
{
    // Line breaks are counted, not lines: "a\nb" gives 2, and an empty text still has the height
    // of one line.
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    return double(lines) * QFontMetricsF(surface_->font()).height() * formTwipsPerPixel();
}

void Form::show()
{
    if (state_ == vbMinimized)
        iconic_->showAtItsPlace();
    else
        window_->show();
}

// The owner's window is the transient parent the modality refers to; the
// form keeps its own window, so the owner never deletes it.
void Form::showModal(QWidget* owner)
{
    if (unloaded_)
        return;
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    // Must come before winId(), because changing the window flags discards the native window.
    becomeDialog();
    window_->setWindowModality(ownerWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // winId() forces the native window into being; without it windowHandle() could be null below.
    window_->winId();
    if (ownerWindow) {
        ownerWindow->winId();
        window_->windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    QEventLoop loop;
    connect(this, &Form::unload, &loop, &QEventLoop::quit);
    // An unload handler may delete the form while the loop runs, so members are touched afterwards
    // only if it is still there.
    const QPointer<Form> alive(this);
    const QPointer<QWidget> focusOwner(ownerWindow);
    show();
    window_->raise();
    window_->activateWindow();
    // Showing can run handlers that close the form. A quit sent before exec() is lost, and the
    // loop would then never end.
    if (!unloaded_)
        loop.exec();
    if (alive)
        window_->setWindowModality(Qt::NonModal);
    giveFocusBack(focusOwner);
}

void Form::centreOnPrimaryMonitor()
{
    const QRectF area = TheScreen().primaryWorkArea();
    const QMargins extents = windowFrameExtents(window_.get());
    // In the screen's twips: a layout grown with the font is that much larger.
    const double perPixel = screenTwipsPerPixel();
    const QSizeF frame(size_.width() * layoutScale() + (extents.left() + extents.right()) * perPixel,
                       size_.height() * layoutScale() + (extents.top() + extents.bottom()) * perPixel);
    // A window larger than the area keeps its title bar in it.
    position_ = QPointF(std::max(area.x(), area.x() + (area.width() - frame.width()) / 2),
                        std::max(area.y(), area.y() + (area.height() - frame.height()) / 2));
    // Asking for the frame made the window, and a window made before it was
    // placed keeps its client area where it is put (static gravity).
    window_->move(screenPixels(position_.x()) + extents.left(), screenPixels(position_.y()) + extents.top());
}

// Qt names an owner to the window manager (WM_TRANSIENT_FOR) only for
// dialogs; a form shown modal is one from then on. Its window is made again,
// so this happens only while it is not on screen.
void Form::becomeDialog()
{
    if (window_->windowType() != Qt::Window || window_->isVisible())
        return;
    // Only the window type is replaced; the title bar and button hints stay.
    window_->setWindowFlags((window_->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

void Form::close()
{
    window_->close();
}

void Form::closeRequested()
{
    if (unloaded_)
        return;
    // Set before the signals, so a handler that closes the form again returns at once and neither
    // signal is raised twice.
    unloaded_ = true;
    iconic_->hide();
    emit queryUnload();
    emit unload();
}

int Form::windowState() const
{
    return state_;
}

// Minimized, the window is withdrawn rather than iconified, so that the
// icon alone stands for it whether or not a window manager runs.
void Form::setWindowState(int state)
{
    if (unloaded_ || state == state_ || (state != vbNormal && state != vbMinimized))
        return;
    // Set before the windows change, so code that runs during the hiding or showing already sees
    // the new state.
    state_ = state;
    if (state == vbMinimized) {
        window_->hide();
        iconic_->showAtItsPlace();
    } else {
        iconic_->hide();
        showWindow();
    }
}

QWidget* Form::iconicWindow() const
{
    return iconic_.get();
}

// Deferred: showMinimized() shows the window again right after the change.
void Form::windowMinimized()
{
    // With the form as context the call is dropped if the form is deleted first. The state is
    // tested again because the window may have been restored meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (window_->isMinimized())
            setWindowState(vbMinimized);
    });
}

void Form::showWindow()
{
    // Clears only the minimized bit, left set when the window manager did the minimizing, so a
    // maximized window comes back maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void Form::line(QPointF start, QPointF step, COLORREF colour)
{
    // A start only moves the current position. From (100, 100) a step of (300, 0) ends at (400,
    // 100), where the next line without a start begins.
    current_ = start;
    line(step, colour);
}

void Form::line(QPointF step, COLORREF colour)
{
    const QPointF end = current_ + step;
    surface_->drawLine(QPoint(twipsToPixels(current_.x()), twipsToPixels(current_.y())),
                       QPoint(twipsToPixels(end.x()), twipsToPixels(end.y())), toQColor(colour), drawWidth_);
    // Kept in unrounded twips, so a chain of short steps gathers no pixel error and each line
    // starts on the pixel where the last one ended.
    current_ = end;
}

MenuArray& Form::menuArray(const QString& name) const
{
    // Finds the array by the object name buildMenus gave it. The name must exist: the assertion is
    // compiled out of release builds, and the pointer is then dereferenced unchecked.
    auto* found = findChild<MenuArray*>(name, Qt::FindDirectChildrenOnly);
    Q_ASSERT_X(found, "Form::menuArray", qPrintable(name));
    return *found;
}

MenuItem& Form::menuItem(const QString& name) const
{
    auto* found = findChild<MenuItem*>(name, Qt::FindDirectChildrenOnly);
    Q_ASSERT_X(found, "Form::menuItem", qPrintable(name));
    return *found;
}

void Form::receiveDrop(Control* source, QPointF twips)
{
    emit dragDrop(source, twips.x(), twips.y());
}
