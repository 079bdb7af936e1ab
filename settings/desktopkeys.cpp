#include "desktopkeys.h"

#include "forms/messagebox.h"
#include "mainwindow/mainwindowstate.h"
#include "platform/profile.h"
#include "privatesettings.h"

namespace {

const QString keyWallPaper = QStringLiteral("WallPaper");
const QString keyOriginX = QStringLiteral("WallPaperOriginX");
const QString keyOriginY = QStringLiteral("WallPaperOriginY");

int writePrivate(const QString& key, const QString& value)
{
    return WritePrivateProfileString(PrivateIniSection, key, value, PrivateIniFile);
}

const QString sectionDesktop = QStringLiteral("Desktop");

int writeWinIni(const QString& key, int value)
{
    return WriteProfileString(sectionDesktop, key, QString::number(value));
}

}  // namespace

void ReadDesktopKeys(MainWindowState& w)
{
    QString buffer;
    if (GetProfileString(sectionDesktop, keyWallPaper, QString(), buffer, 255) != 0)
        w.WallPaperFile = bufferText(buffer);
    w.OriginX = GetProfileInt(sectionDesktop, keyOriginX, 0);
    w.OriginY = GetProfileInt(sectionDesktop, keyOriginY, 0);
    w.SavedOriginX = w.OriginX;
    w.SavedOriginY = w.OriginY;
}

void WriteAppliedOrigin(const MainWindowState& w)
{
    (void)writePrivate(keyOriginX, QString::number(w.OriginX));
    (void)writeWinIni(keyOriginX, w.OriginX);
    (void)writePrivate(keyOriginY, QString::number(w.OriginY));
    (void)writeWinIni(keyOriginY, w.OriginY);
    (void)writePrivate(keyWallPaper, w.WallPaperFile);
}

void WriteCentredOrigin(const MainWindowState& w)
{
    if (writePrivate(keyOriginX, QString::number(w.OriginX)) == 0)
        MsgBox(QStringLiteral("OriginX Wright Err"), MB_OK);
    (void)writeWinIni(keyOriginX, w.OriginX);
    (void)writeWinIni(keyOriginY, w.OriginY);
    if (writePrivate(keyOriginY, QString::number(w.OriginY)) == 0)
        MsgBox(QStringLiteral("OriginY Write Err"), MB_OK);
}

void RestoreSavedOrigin(const MainWindowState& w)
{
    (void)writeWinIni(keyOriginY, w.SavedOriginY);
    (void)writeWinIni(keyOriginX, w.SavedOriginX);
}
