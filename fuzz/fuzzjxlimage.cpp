// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the JPEG XL reader as a file and decodes it the
// ways the program does (fuzzimagesource.h): the images' sizes, format and
// premultiplied pixels checked, opaque ones where the source has no alpha,
// and the work bound.

#include "fuzzimagesource.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageSource(jxlImageKind(), QStringLiteral("input.jxl"),
                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
