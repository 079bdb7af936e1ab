// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Profile reads and writes on WIN.INI files of growing size. The key looked
// up sits in the last section, so every call scans the whole file.

#include "benchutil.h"
#include "platform/profile/profile.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Sections are appended until the text comes within 200 bytes of the target, a margin for the
// [Desktop] tail. Since the size is tested before a whole section goes in, the result is
// approximate: a target of 4096 gives 12 sections and 4213 bytes.
QByteArray makeWinIni(qsizetype targetSize)
{
    QByteArray text = "[windows]\r\nload=\r\nrun=\r\n\r\n";
    for (int section = 0; text.size() < targetSize - 200; ++section) {
        text += "[Section" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 12; ++key)
            text += "Key" + QByteArray::number(key) + "=C:\\APPS\\PROGRAM" + QByteArray::number(key) + ".EXE\r\n";
        text += "\r\n";
    }
    text += "[Desktop]\r\nPattern=(None)\r\nWallPaper=C:\\WINDOWS\\ARCHES.BMP\r\nWallPaperOriginX=37\r\n";
    return text;
}

// Rewrites WIN.INI at about `size` bytes and times four calls on that one file. The reads come
// first, on the file as generated; the writes then alter it.
void benchSize(const QString& dir, qsizetype size, const QString& label)
{
    QFile file(dir + QStringLiteral("/WIN.INI"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(makeWinIni(size));
    // Closing flushes QFile's buffer, so the profile functions find the complete text on disk.
    file.close();
    const QString desktop = QStringLiteral("Desktop");

    const bench::Result readString = bench::measure(
        [&] {
            QString buffer;
            GetProfileString(desktop, QStringLiteral("WallPaper"), QString(), buffer, 255);
        },
        50);
    bench::printRow(label + QStringLiteral(" GetProfileString"), readString);
    const bench::Result readInt =
        bench::measure([&] { (void)GetProfileInt(desktop, QStringLiteral("WallPaperOriginX"), 0); }, 50);
    bench::printRow(label + QStringLiteral(" GetProfileInt"), readInt);
    int value = 0;
    // The counter goes up on every call, so no call writes the value the one before it left.
    const bench::Result write = bench::measure(
        [&] { WriteProfileString(desktop, QStringLiteral("WallPaperOriginX"), QString::number(++value)); }, 30);
    bench::printRow(label + QStringLiteral(" WriteProfileString"), write, QStringLiteral("atomic replace, fsync"));
    // The counter's last value is still in the file, so the first call may have to store 37; the
    // later ones repeat it.
    const bench::Result same = bench::measure(
        [&] { WriteProfileString(desktop, QStringLiteral("WallPaperOriginX"), QStringLiteral("37")); }, 50);
    bench::printRow(label + QStringLiteral(" WriteProfileString, same value"), same, QStringLiteral("file untouched"));
    // Divides by the requested size, not the file's exact length.
    std::printf("| %s read cost per KB | %.4f | | | linear if this stays flat |\n", qPrintable(label),
                readString.medianMs / (size / 1024.0));
}

}  // namespace

int main(int argc, char* argv[])
{
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/profile") : QDir::tempPath();
    QDir().mkpath(dir);
    // Must name the directory benchSize writes to, and be set before the first profile call.
    qputenv("KELVO_WINDIR", QFile::encodeName(dir));
    bench::printHeader(QStringLiteral("Profile functions on WIN.INI"));
    benchSize(dir, 4 * 1024, QStringLiteral("4 KB"));
    benchSize(dir, 64 * 1024, QStringLiteral("64 KB"));
    benchSize(dir, 1024 * 1024, QStringLiteral("1 MB"));
    return 0;
}
