// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed corpora: DIRECTORY/dibreader,
// DIRECTORY/pngreader, DIRECTORY/jpegimage, DIRECTORY/tiffimage,
// DIRECTORY/webpimage, DIRECTORY/svgimage, DIRECTORY/heifimage,
// DIRECTORY/jxlimage and
// DIRECTORY/profile.

#include "dibseeds.h"
#include "heifseeds.h"
#include "jpegseeds.h"
#include "jxlseeds.h"
#include "pngseeds.h"
#include "profileseeds.h"
#include "svgseeds.h"
#include "tiffseeds.h"
#include "webpseeds.h"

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
                                  QStringLiteral("tiffimage"), QStringLiteral("webpimage"), QStringLiteral("svgimage"),
                                  QStringLiteral("heifimage"), QStringLiteral("jxlimage"), QStringLiteral("profile")}) {
        if (!root.mkpath(target)) {
            std::fprintf(stderr, "%s: cannot make %s\n", argv[0], qPrintable(root.filePath(target)));
            return 1;
        }
    }
    writeDibSeeds(root.filePath(QStringLiteral("dibreader")));
    writePngSeeds(root.filePath(QStringLiteral("pngreader")));
    writeJpegSeeds(root.filePath(QStringLiteral("jpegimage")));
    writeTiffSeeds(root.filePath(QStringLiteral("tiffimage")));
    writeWebPSeeds(root.filePath(QStringLiteral("webpimage")));
    writeHeifSeeds(root.filePath(QStringLiteral("heifimage")));
    writeJxlSeeds(root.filePath(QStringLiteral("jxlimage")));
    writeProfileSeeds(root.filePath(QStringLiteral("profile")));
    writeSvgSeeds(root.filePath(QStringLiteral("svgimage")));
    return 0;
}
