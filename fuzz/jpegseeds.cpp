// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpegseeds.h"

#include "tests/platform/image/independentdecode.h"

#include <QDir>
#include <QImageWriter>

namespace {

// Writes one generated picture, 37 x 21, as four JPEGs that differ in scan order, colour or
// orientation. Each goes through a writer of its own, so no setting leaks into the next, and a
// failed write ends the program.
void writeJpeg(const QDir& dir, const QString& name, const QImage& image, bool progressive,
               QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImageWriter writer(dir.filePath(name), "jpeg");
    writer.setQuality(80);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turn);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", qPrintable(writer.fileName()), qPrintable(writer.errorString()));
}

}  // namespace

void writeJpegSeeds(const QString& directory)
{
    const QDir dir(directory);
    const QImage picture = gradedPicture(QSize(37, 21), false);
    writeJpeg(dir, QStringLiteral("baseline.jpg"), picture, false);
    writeJpeg(dir, QStringLiteral("progressive.jpg"), picture, true);
    writeJpeg(dir, QStringLiteral("grey.jpg"), picture.convertToFormat(QImage::Format_Grayscale8), false);
    // The turn is recorded as orientation, not applied to the pixels: 37 x 21 are stored and 21 x
    // 37 shown.
    writeJpeg(dir, QStringLiteral("turned.jpg"), picture, true, QImageIOHandler::TransformationRotate90);
}
