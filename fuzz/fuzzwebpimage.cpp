// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the WebP reader as a file and reads it the ways
// the program does: bands going down a rectangle near a corner the input
// picks, and a part of the picture scaled far up or down. Besides crashes
// and leaks it checks that no read costs more than its output and the file's
// bytes, the library's own decoding counted, whatever size the file claims.

#include "fuzzimagesource.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageSource(webpImageKind(), QStringLiteral("input.webp"),
                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
