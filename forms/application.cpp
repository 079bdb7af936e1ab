#include "application.h"

#include <QFileInfo>

namespace {

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

QString Application::path() const
{
    return QFileInfo(executablePath()).absolutePath();
}

QString Application::exeName() const
{
    return QFileInfo(executablePath()).completeBaseName();
}

Application& App()
{
    static Application app;
    return app;
}
