#include "application.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

QString Application::path() const
{
    return testDir_.isEmpty() ? QFileInfo(executablePath()).absolutePath() : testDir_;
}

QString Application::exeName() const
{
    return testDir_.isEmpty() ? QFileInfo(executablePath()).completeBaseName() : testExeName_;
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
