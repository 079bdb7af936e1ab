// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/messagebox.h"

#include "windowing/modalowner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace {

MessageBoxHandler* installedHandler = nullptr;

QMessageBox::Icon iconForStyle(int style)
{
    switch (style & 0xF0) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// What a title bar needs for `title` whole: the text in the bold face window
// managers use, and room for the icon and three buttons at either end.
int titleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    constexpr int buttonsAndIcon = 4;
    return metrics.horizontalAdvance(title) + buttonsAndIcon * (metrics.height() + 8);
}

// A message box lays itself out to its text alone; a spacer across its grid
// keeps it at least as wide as its title.
void keepTitleWhole(QMessageBox& dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* spacer = new QSpacerItem(titleBarWidth(dialog.windowTitle(), dialog.font()), 0, QSizePolicy::Minimum,
                                   QSizePolicy::Minimum);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
}

// Transient for its owner, so that the owner never covers it, and the owner
// has the keyboard again once it closes.
int showModal(const MessageBoxRecord& box)
{
    const QPointer<QWidget> owner(modalOwner());
    QMessageBox dialog(iconForStyle(box.style), box.title, box.text, QMessageBox::Ok, owner);
    dialog.setInformativeText(box.reason);
    dialog.setWindowModality(Qt::ApplicationModal);
    keepTitleWhole(dialog);
    dialog.exec();
    giveFocusBack(owner);
    return IDOK;
}

}  // namespace

int ShowMessageBox(const QString& text, const QString& title, int style, const QString& reason)
{
    const MessageBoxRecord box{text, style, title, reason};
    return installedHandler ? installedHandler->show(box) : showModal(box);
}

void setMessageBoxHandler(MessageBoxHandler* handler)
{
    installedHandler = handler;
}
