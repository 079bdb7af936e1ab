#include "windowfixture.h"

#include "platform/dibfixtures.h"

#include <QList>
#include <QString>

QByteArray solidBitmap(int width, int height, quint32 colour)
{
    DibFixture f;
    f.width = width;
    f.height = height;
    f.bits = dibRows(QList<QList<quint32>>(std::abs(height), QList<quint32>(width, colour)), 24, height > 0);
    return f.bytes();
}

QByteArray winIni(const QString& wallpaper, int x, int y)
{
    return QStringLiteral("[Desktop]\r\nWallPaper=%1\r\nWallPaperOriginX=%2\r\nWallPaperOriginY=%3\r\n"
                          "[colors]\r\nBackground=0 128 128\r\n")
        .arg(wallpaper)
        .arg(x)
        .arg(y)
        .toUtf8();
}
