// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include "platform/filesystem.h"
#include "windowing/x11windowicon.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace {

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The translator loadQtTranslations installed; the application owns it.
QPointer<QTranslator>& installedQtTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// A window without an icon of its own takes its owner's, so a box or a
// dialog over the main window would show the window manager that one size;
// each gets the program's icon, every size of it, as it shows.
class ProgramIconFilter : public QObject {
public:
    explicit ProgramIconFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = event->type() == QEvent::Show ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && widget->isWindow() && !widget->testAttribute(Qt::WA_SetWindowIcon) && widget->internalWinId())
            setWindowManagerIcon(widget, QGuiApplication::windowIcon());
        return false;
    }
};

}  // namespace

void Application::setIcon(const QIcon& icon)
{
    icon_ = icon;
    QGuiApplication::setWindowIcon(icon);
    static QPointer<ProgramIconFilter> filter;
    if (!filter && qApp) {
        filter = new ProgramIconFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

QString Application::path() const
{
    return testDir_.isEmpty() ? QFileInfo(executablePath()).absolutePath() : testDir_;
}

QString Application::exeName() const
{
    return testDir_.isEmpty() ? QFileInfo(executablePath()).completeBaseName() : testExeName_;
}

QString Application::dataDir(const QString& fileName) const
{
    return programFileDir(QStringLiteral("share"), fileName);
}

QString Application::libraryDir(const QString& fileName) const
{
    return programFileDir(QStringLiteral("lib"), fileName);
}

QString Application::programFileDir(const QString& installedParent, const QString& fileName) const
{
    const QString programDir = path();
    if (installedName_.isEmpty())
        return programDir;
    const QString installedDir =
        QDir::cleanPath(programDir + QStringLiteral("/../") + installedParent + u'/' + installedName_);
    for (const QString& dir : {installedDir, programDir}) {
        if (QFileInfo(findFileIgnoringCase(dir, fileName)).isFile())
            return dir;
    }
    return QFileInfo(installedDir).isDir() ? installedDir : programDir;
}

void Application::setPathForTesting(const QString& dir, const QString& exeName)
{
    testDir_ = dir;
    testExeName_ = exeName;
}

void Application::end()
{
    QCoreApplication::exit(0);
}

Application& App()
{
    static Application app;
    return app;
}

bool loadQtTranslations(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    delete installedQtTranslator();  // its destructor takes it out of the application
    auto* translator = new QTranslator(app);
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), directory) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installedQtTranslator() = translator;
    return true;
}
