// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir& scratch()
{
    // /dev/shm keeps the many small writes off the disk where it exists.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kelvo-fuzz-XXXXXX")
                                 : QDir::temp().filePath(QStringLiteral("kelvo-fuzz-XXXXXX")));
    if (!dir.isValid())
        fuzzFailure(QStringLiteral("cannot make a scratch directory"));
    return dir;
}

}  // namespace

int nearTheEnd(int extent, int length)
{
    return int(std::clamp<qint64>(qint64(extent) - length / 2, 0, qint64(INT_MAX) - length));
}

QString fuzzScratchDirectory()
{
    return scratch().path();
}

QString fuzzFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(fuzzScratchDirectory()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzzFailure(QStringLiteral("cannot write ") + path);
    return path;
}

void fuzzFailure(const QString& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::abort();
}

void checkReadImage(const QImage& image, QSize expected, bool opaque, const char* read)
{
    if (image.isNull())
        return;
    if (image.size() != expected || image.format() != ImageSource::imageFormat)
        fuzzFailure(QStringLiteral("%1 gave a wrong image").arg(QLatin1String(read)));
    const auto premultiplied = [](QRgb p) {
        return qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p);
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), premultiplied))
            fuzzFailure(QStringLiteral("%1 gave a pixel that is not premultiplied").arg(QLatin1String(read)));
        if (opaque && std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 255; }))
            fuzzFailure(QStringLiteral("%1 gave a pixel that is not opaque").arg(QLatin1String(read)));
    }
}
