// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/winhelp.h"

#include "platform/asciicase.h"
#include "platform/filesystem.h"
#include "windowing/messagebox.h"
#include "windowing/workarea.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QLatin1String viewerName("WinHelpViewer");
const char* const helpFileProperty = "winHelpFile";

// Viewers are keyed by the file as requested: the same directory, the name
// without regard to case, as the file system matches it.
bool sameHelpFile(const QString& a, const QString& b)
{
    const QFileInfo fa(QDir::cleanPath(QDir::current().absoluteFilePath(a)));
    const QFileInfo fb(QDir::cleanPath(QDir::current().absoluteFilePath(b)));
    return fa.path() == fb.path() && asciiEqualIgnoringCase(fa.fileName(), fb.fileName());
}

QList<QTextBrowser*> viewersOf(QWidget* owner)
{
    if (owner)
        return owner->findChildren<QTextBrowser*>(viewerName, Qt::FindDirectChildrenOnly);
    QList<QTextBrowser*> unowned;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* viewer = qobject_cast<QTextBrowser*>(window);
        if (viewer && !viewer->parent() && viewer->objectName() == viewerName)
            unowned.append(viewer);
    }
    return unowned;
}

QTextBrowser* findViewer(QWidget* owner, const QString& helpFile)
{
    for (QTextBrowser* viewer : viewersOf(owner)) {
        if (sameHelpFile(viewer->property(helpFileProperty).toString(), helpFile))
            return viewer;
    }
    return nullptr;
}

QTextBrowser* createViewer(QWidget* owner, const QString& helpFile)
{
    auto* viewer = new QTextBrowser(owner);
    viewer->setWindowFlags(Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName(viewerName);
    viewer->setProperty(helpFileProperty, helpFile);
    viewer->setOpenExternalLinks(true);
    viewer->resize(520, 600);
    fitIntoWorkArea(viewer);
    return viewer;
}

// Loads the document afresh, so that a help file edited meanwhile shows as it
// is now, and puts its top in view.
void showContents(QTextBrowser* viewer, const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (viewer->source().adjusted(QUrl::RemoveFragment) == url)
        viewer->reload();
    // Also drops a section the reader had followed a link to and shows the top.
    viewer->setSource(url, QTextDocument::HtmlResource);
    const QString title = viewer->documentTitle();
    viewer->setWindowTitle(title.isEmpty() ? QFileInfo(path).fileName() : title);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

int openContents(QWidget* owner, const QString& helpFile)
{
    const QFileInfo requested(helpFile);
    const QString path = QDir::cleanPath(findFileIgnoringCase(requested.path(), requested.fileName()));
    if (readWholeFile(path).status != ReadStatus::Ok) {
        ShowMessageBox(QStringLiteral("ヘルプ ファイル %1 が開けません。").arg(helpFile), QStringLiteral("ヘルプ"),
                       MB_OK | MB_ICONSTOP);
        return 0;
    }
    QTextBrowser* viewer = findViewer(owner, helpFile);
    showContents(viewer ? viewer : createViewer(owner, helpFile), path);
    return 1;
}

int quit(QWidget* owner, const QString& helpFile)
{
    if (QTextBrowser* viewer = findViewer(owner, helpFile)) {
        // Deleted later: no longer the viewer of this file meanwhile.
        viewer->setProperty(helpFileProperty, QVariant());
        viewer->close();
    }
    return 1;
}

}  // namespace

int WinHelp(QWidget* owner, const QString& helpFile, unsigned command, quintptr data)
{
    Q_UNUSED(data);
    switch (command) {
    case HELP_CONTENTS:
        return openContents(owner, helpFile);
    case HELP_QUIT:
        return quit(owner, helpFile);
    default:
        return 0;
    }
}
