#include "privatesettings.h"

#include "mainwindow/mainwindowstate.h"
#include "platform/profile.h"
#include "services/windowsdir.h"

#include <limits>

const QString PrivateIniFile = QStringLiteral("Dorun.ini");
const QString PrivateIniSection = QStringLiteral("Kelvo");

QString DefDir;
qint16 USE3D = 0;

namespace {

int readOption(const char* key, int defaultValue)
{
    return GetPrivateProfileInt(PrivateIniSection, QLatin1String(key), defaultValue, PrivateIniFile);
}

void writeOption(const char* key, const QString& value)
{
    (void)WritePrivateProfileString(PrivateIniSection, QLatin1String(key), value, PrivateIniFile);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// USE3D is a 16-bit value; a larger number saturates rather than wrapping
// round to 1 and switching the library on.
qint16 toInt16(int value)
{
    return qint16(std::clamp<int>(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

}  // namespace

void LoadPrivateSettings(MainWindowState& w)
{
    QString buffer(81, QLatin1Char(' '));
    GetPrivateProfileString(PrivateIniSection, QStringLiteral("DefDir"), WindowsDir, buffer, 81, PrivateIniFile);
    DefDir = bufferText(buffer);
    USE3D = toInt16(readOption("USE3D", 0));
    w.mnuIconItem(1).setChecked(readOption("LOADFILE", 1) != 0);
    w.mnuIconItem(2).setChecked(readOption("DROPCENTER", 1) != 0);
}

void SavePrivateSettings(const MainWindowState& w)
{
    writeOption("DefDir", bufferText(DefDir));
    writeOption("USE3D", flag(w.mnuEditItem(6).isChecked()));
    writeOption("WININI", flag(w.mnuIconItem(0).isChecked()));
    writeOption("LOADFILE", flag(w.mnuIconItem(1).isChecked()));
    writeOption("DROPCENTER", flag(w.mnuIconItem(2).isChecked()));
}
