// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed corpora: DIRECTORY/dibreader,
// DIRECTORY/pngreader, DIRECTORY/jpegimage, DIRECTORY/jxlimage and
// DIRECTORY/profile.

#include "dibseeds.h"
#include "jpegseeds.h"
#include "jxlseeds.h"
#include "pngseeds.h"
#include "profileseeds.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir root(app.arguments().at(1));
    for (const QString& target : {QStringLiteral("dibreader"), QStringLiteral("pngreader"), QStringLiteral("jpegimage"),
                                  QStringLiteral("jxlimage"), QStringLiteral("profile")}) {
        if (!root.mkpath(target)) {
            std::fprintf(stderr, "%s: cannot make %s\n", argv[0], qPrintable(root.filePath(target)));
            return 1;
        }
    }
    writeDibSeeds(root.filePath(QStringLiteral("dibreader")));
    writePngSeeds(root.filePath(QStringLiteral("pngreader")));
    writeJpegSeeds(root.filePath(QStringLiteral("jpegimage")));
    writeJxlSeeds(root.filePath(QStringLiteral("jxlimage")));
    writeProfileSeeds(root.filePath(QStringLiteral("profile")));
    return 0;
}
