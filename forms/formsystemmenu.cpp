// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formsystemmenu.h"

#include "form.h"
#include "iconicwindow.h"
#include "windowing/systemmenu.h"
#include "windowing/x11windowframe.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class FormSystemMenu : public QObject, public SystemCommandHandler {
public:
    static inline const QString name = QStringLiteral("FormSystemMenu");

    explicit FormSystemMenu(Form& form);
    ~FormSystemMenu() override;

    bool systemCommand(int command) override;
    [[nodiscard]] bool isMinimized() const override { return form_.windowState() == vbMinimized; }

private:
    void watchIcon();
    void openAtIcon();
    void moveIcon();

    Form& form_;
    QPointer<QWidget> window_;
    QTimer* clickWait_;
};

FormSystemMenu::FormSystemMenu(Form& form)
    : QObject(&form), form_(form), window_(form.hWnd()), clickWait_(new QTimer(this))
{
    setObjectName(name);
    setSystemCommandHandler(window_, this);
    setSystemMenuStandIn(form.iconicWindow(), window_);
    watchIcon();
}

// The form's window goes before the form's children do; a handler left
// behind would then be called no more.
FormSystemMenu::~FormSystemMenu()
{
    if (window_)
        setSystemCommandHandler(window_, nullptr);
}

// The icon reports the first click of a double click too: the menu waits
// out the double-click time, and the second click calls it off.
void FormSystemMenu::watchIcon()
{
    clickWait_->setObjectName(QStringLiteral("SystemMenuClickWait"));
    clickWait_->setSingleShot(true);
    connect(clickWait_, &QTimer::timeout, this, &FormSystemMenu::openAtIcon);
    connect(&form_, &Form::iconClicked, clickWait_, [this] { clickWait_->start(QApplication::doubleClickInterval()); });
    if (auto* icon = qobject_cast<IconicWindow*>(form_.iconicWindow()))
        connect(icon, &IconicWindow::doubleClicked, clickWait_, &QTimer::stop);
}

void FormSystemMenu::openAtIcon()
{
    if (!isMinimized() || form_.isUnloaded())
        return;
    // Where the icon really is: a reparenting window manager places it
    // before Qt hears of it.
    QWidget* icon = form_.iconicWindow();
    showSystemMenu(window_, windowFrameOnScreen(icon).value_or(icon->frameGeometry()));
}

bool FormSystemMenu::systemCommand(int command)
{
    switch (command) {
    case SC_MINIMIZE:
        form_.setWindowState(vbMinimized);
        return true;
    case SC_RESTORE:
    case SC_MAXIMIZE:
        // Back from the icon first; a maximized window is then left to the
        // window's own restore and maximize.
        if (!isMinimized())
            return false;
        form_.setWindowState(vbNormal);
        return command == SC_RESTORE;
    case SC_CLOSE:
        form_.close();
        return true;
    case SC_MOVE:
    case SC_SIZE:
        // Minimized, the icon is what moves, and there is nothing to size.
        if (!isMinimized())
            return false;
        if (command == SC_MOVE)
            moveIcon();
        return true;
    default:
        return false;
    }
}

void FormSystemMenu::moveIcon()
{
    if (QWindow* icon = form_.iconicWindow()->windowHandle())
        icon->startSystemMove();
}

}  // namespace

void installSystemMenu(Form& form)
{
    if (!form.findChild<QObject*>(FormSystemMenu::name, Qt::FindDirectChildrenOnly))
        new FormSystemMenu(form);
}
