// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Building a form's controls and menus from its design.

#include "combobox.h"
#include "commandbutton.h"
#include "commondialog.h"
#include "filedrop.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "line.h"
#include "messagehook.h"
#include "picturebox.h"
#include "textbox.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Turns the two lists of a FormDesign into live objects. A control's description goes through
// makeControl, which picks the parent widget and the class, and then through place; a menu's
// description becomes a menu of the bar or a MenuItem. Both lists are read once, front to back,
// and later entries lean on earlier ones. The form is owner and lookup table at once: picture
// boxes and menu arrays are found again by object name among its direct children. Its surface and
// menu bar must exist beforehand.
Line* makeLine(const ControlDesign& d, QWidget* container, Form& form)
{
    auto* line = new Line(d.name, container, &form);
    line->setBorderColor(d.foreColor);
    return line;
}

PictureBox* makePictureBox(const ControlDesign& d, QWidget* container, Form& form)
{
    auto* box = new PictureBox(d.name, container, &form);
    box->setBackColor(d.backColor);
    box->setForeColor(d.foreColor);
    box->setBorder(d.border);
    // With no font name the default face stays, and fontSize goes unused.
    if (!d.fontName.isEmpty())
        box->setFont(d.fontName, d.fontSize);
    if (!d.picture.isEmpty())
        box->setPicture(QImage(d.picture));
    return box;
}

Label* makeLabel(const ControlDesign& d, QWidget* container, Form& form)
{
    auto* label = new Label(d.name, container, &form);
    if (!d.fontName.isEmpty())
        label->setFont(d.fontName, d.fontSize);
    label->setForeColor(d.foreColor);
    label->setBackColor(d.backColor);
    label->setBackStyle(d.transparent ? vbTransparent : vbOpaque);
    label->setAlignment(d.alignment);
    label->setWordWrap(d.wordWrap);
    label->setCaption(d.caption);
    return label;
}

CommandButton* makeCommandButton(const ControlDesign& d, QWidget* container, Form& form)
{
    auto* button = new CommandButton(d.name, container, &form);
    button->setCaption(d.caption);
    return button;
}

// The window-less parts of a form: the form owns them, and they are never placed.
void makeInvisibleControl(const ControlDesign& d, Form& form)
{
    switch (d.kind) {
    case ControlKind::CommonDialog:
        new CommonDialog(d.name, form.hWnd(), &form);
        break;
    case ControlKind::FileDropTarget:
        // Its constructor starts watching the form's window and icon at once, so both must exist
        // by now.
        new FileDropTarget(d.name, form);
        break;
    case ControlKind::MessageHook:
        new MessageHook(d.name, &form);
        break;
    default:
        break;
    }
}

// Builds the control `d` describes. The window-less ones take no place on the
// form and give nullptr.
Control* makeControl(const ControlDesign& d, Form& form)
{
    // Looked up for every kind, the window-less ones included, so a container name, where given,
    // must belong to a picture box built earlier in the list.
    QWidget* container = d.container.isEmpty() ? form.surface() : form.control<PictureBox>(d.container).inside();
    switch (d.kind) {
    case ControlKind::CommonDialog:
    case ControlKind::FileDropTarget:
    case ControlKind::MessageHook:
        makeInvisibleControl(d, form);
        return nullptr;
    case ControlKind::Line:
        return makeLine(d, container, form);
    case ControlKind::PictureBox:
        return makePictureBox(d, container, form);
    case ControlKind::Image:
        // An image is handed the PictureBox itself, not the widget inside it, so its design has to
        // name a container.
        return new Image(d.name, form.control<PictureBox>(d.container), &form);
    case ControlKind::Label:
        return makeLabel(d, container, form);
    case ControlKind::CommandButton:
        return makeCommandButton(d, container, form);
    case ControlKind::TextBox:
        return new TextBox(d.name, container, &form);
    case ControlKind::ComboBox:
        return new ComboBox(d.name, container, &form);
    }
    // The switch covers each ControlKind without a default, so a compiler can warn about a
    // forgotten one; buildControls would skip it.
    return nullptr;
}

// Places `control` as designed; auto size then fits it to its text or picture.
void place(Control& control, const ControlDesign& d)
{
    if (auto* line = qobject_cast<Line*>(&control)) {
        line->setEnds(d.line);
        return;
    }
    control.move(d.twips);
    if (auto* label = qobject_cast<Label*>(&control))
        label->setAutoSize(d.autoSize);
    auto* box = qobject_cast<PictureBox*>(&control);
    // A box whose picture is null, say because its file could not be read, keeps its designed
    // size.
    if (box && d.autoSize && !box->picture().isNull())
        box->fitToPicture();
}

QAction* makeAction(const MenuDesign& d, QMenu* menu)
{
    if (d.caption == QLatin1String("-"))
        return menu->addSeparator();
    QAction* action = menu->addAction(d.caption);
    action->setShortcut(d.shortcut);
    // The keys work while the form's own window is active, so two forms can use the same ones.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

}  // namespace

void Form::buildControls(const FormDesign& design)
{
    QWidget* previous = nullptr;
    for (const ControlDesign& d : design.controls) {
        Control* control = makeControl(d, *this);
        if (!control)
            continue;
        place(*control, d);
        control->setVisible(d.visible);
        // Links each focusable control to the one before it. With focusable A and C around a B of
        // Qt::NoFocus, B leaves `previous` at A, and the link made is A to C.
        if (previous && control->widget()->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, control->widget());
        if (control->widget()->focusPolicy() != Qt::NoFocus)
            previous = control->widget();
    }
}

void Form::buildMenus(const FormDesign& design)
{
    QMenu* menu = nullptr;
    for (const MenuDesign& d : design.menus) {
        if (d.title) {
            menu = menuBar_->addMenu(d.caption);
            menu->setObjectName(d.name);
            continue;
        }
        Q_ASSERT(menu);
        auto* item = new MenuItem(makeAction(d, menu), this);
        // None makes no call at all, while Unchecked passes false explicitly.
        if (d.checked != CheckMark::None)
            item->setChecked(d.checked == CheckMark::Checked);
        // A single item carries the name itself, for Form::menuItem to find; an array's name goes
        // to its MenuArray.
        if (d.index < 0) {
            item->setObjectName(d.name);
            continue;
        }
        auto* array = findChild<MenuArray*>(d.name, Qt::FindDirectChildrenOnly);
        if (!array) {
            array = new MenuArray(this);
            array->setObjectName(d.name);
        }
        // Elements must come in index order from 0 without gaps: index 0 meets a count of 0, index
        // 1 a count of 1, but 2 straight after 0 fails the assertion.
        Q_ASSERT(array->count() == d.index);
        array->append(item);
    }
}
