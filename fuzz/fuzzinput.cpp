// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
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

// A size from two bytes of the input: 1 to 256 a side.
QSize sizeFrom(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? int(uchar(bytes[i])) : 63; };
    return {byte(at) + 1, byte(at + 1) + 1};
}

}  // namespace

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

void readAsTheProgramDoes(ImageSource& source, const QByteArray& bytes, const FuzzImageCheck& check)
{
    const QSize picture = source.size();
    const QRect all(QPoint(0, 0), picture);
    // The rectangle near a corner the input picks, as bands near the edge are.
    const QSize rect = sizeFrom(bytes, 2);
    const int x = bytes.size() > 6 && (bytes[6] & 1) ? std::max(0, picture.width() - rect.width() / 2) : 0;
    const int y = bytes.size() > 6 && (bytes[6] & 2) ? std::max(0, picture.height() - rect.height() / 2) : 0;
    QImage read;
    const QRect wanted = QRect(QPoint(x, y), rect) & all;
    if (source.readRectInto(wanted, read))
        check(read, wanted.size(), "readRectInto");
    // The preview's case: a picture scaled far up or down, one part of it.
    const QSize scaled = sizeFrom(bytes, 8);
    const QRect part = QRect(QPoint(scaled.width() / 3, 0), sizeFrom(bytes, 12)) & QRect(QPoint(0, 0), scaled);
    check(source.readScaledPart(scaled, part), part.size(), "readScaledPart");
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
