// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the JPEG XL reader as a file and decodes it the
// ways the program does: a rectangle near a corner and a part of the picture
// scaled, at sizes taken from the input. Besides crashes and leaks it checks
// that what comes out has the size asked for, the source's format, pixels
// that are premultiplied, and only opaque ones from a source without alpha.

#include "fuzzimagereads.h"
#include "fuzzinput.h"

#include "platform/image/imageformats.h"

#include <algorithm>

namespace {

bool premultiplied(QRgb p)
{
    return qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OpenedImage opened = jxlImageKind().open(fuzzFile(QStringLiteral("input.jxl"), bytes));
    if (!opened)
        return 0;
    const bool transparent = (*opened)->mayBeTransparent();
    readAsTheProgramDoes(**opened, bytes, [transparent](const QImage& image, QSize, const char* decode) {
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (!std::all_of(row, row + image.width(), premultiplied))
                fuzzFailure(QStringLiteral("%1 gave a pixel that is not premultiplied").arg(QLatin1String(decode)));
            if (!transparent && std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 255; }))
                fuzzFailure(QStringLiteral("%1 gave a pixel that is not opaque").arg(QLatin1String(decode)));
        }
    });
    return 0;
}
