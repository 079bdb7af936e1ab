// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the JPEG reader as a file and decodes it the ways
// the program does (fuzzimagesource.h): the images' sizes, format and
// pixels checked (a JPEG is opaque), and that no read costs more than its
// output and the file's bytes, libjpeg's skipped rows and scans counted.

#include "fuzzimagesource.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageSource(jpegImageKind(), QStringLiteral("input.jpg"),
                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
