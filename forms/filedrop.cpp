// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedrop.h"

#include "form.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace {

// The path of a file on this machine; a file URL naming another host is no
// local file, whatever QUrl says.
std::optional<QString> localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QUrl withoutHost = url;
    withoutHost.setHost(QString());
    const QString path = withoutHost.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> firstLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (auto path = localPath(url))
            return path;
    }
    return std::nullopt;
}

// Accepts the drag or drop when it brings a local file, and gives its path. It
// is only ever taken as a copy (or a link): accepting a move would let the
// file manager delete the file it sent.
std::optional<QString> takeAsCopy(QDropEvent* event)
{
    const Qt::DropActions possible = event->possibleActions();
    const std::optional<QString> path = firstLocalFile(event->mimeData());
    if (!path || !(possible & (Qt::CopyAction | Qt::LinkAction))) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(possible & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
    return path;
}

}  // namespace

FileDropTarget::FileDropTarget(const QString& name, Form& form) : QObject(&form)
{
    setObjectName(name);
    watch(form.hWnd());
    watch(form.iconicWindow());
}

// Qt hands a drag over a child window to the nearest window that takes drops:
// the form's own, so one filter there sees every drop on the form.
void FileDropTarget::watch(QWidget* window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        takeAsCopy(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Drop:
        if (const auto path = takeAsCopy(static_cast<QDropEvent*>(event)))
            emit fileDropped(*path);
        return true;
    default:
        return false;
    }
}
