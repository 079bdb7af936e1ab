#include "messagebox.h"

#include "application.h"

#include <QApplication>
#include <QMessageBox>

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

int showModal(const MessageBoxRecord& box)
{
    QMessageBox dialog(iconForStyle(box.style), box.title, box.text, QMessageBox::Ok, QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return IDOK;
}

}  // namespace

int MsgBox(const QString& text, int style)
{
    return ShowMessageBox(text, App().title(), style);
}

int ShowMessageBox(const QString& text, const QString& title, int style)
{
    const MessageBoxRecord box{text, style, title};
    return installedHandler ? installedHandler->show(box) : showModal(box);
}

void setMessageBoxHandler(MessageBoxHandler* handler)
{
    installedHandler = handler;
}
