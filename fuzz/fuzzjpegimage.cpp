// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the JPEG reader as a file and decodes it the ways
// the program does: a rectangle near a corner and a part of the picture
// scaled, at sizes taken from the input. Besides crashes and leaks it checks
// that what comes out has the size asked for, the source's format, and no
// pixel that is not opaque.

#include "fuzzinput.h"

#include "platform/image/imageformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OpenedImage opened = jpegImageKind().open(fuzzFile(QStringLiteral("input.jpg"), bytes));
    if (!opened)
        return 0;
    // A JPEG is always opaque.
    readAsTheProgramDoes(**opened, bytes, [](const QImage& image, QSize expected, const char* read) {
        checkReadImage(image, expected, true, read);
    });
    return 0;
}
