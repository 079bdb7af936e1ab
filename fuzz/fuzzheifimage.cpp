// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the HEIF reader as a file and decodes it the ways
// the program does: a rectangle near a corner and a part of the picture
// scaled, at sizes taken from the input. Besides crashes and leaks it checks
// that what comes out has the size asked for and the source's format, that
// a picture said to be opaque is, and that no pixel is brighter than its
// alpha allows.

#include "fuzzimagesource.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageSource(heifImageKind(), QStringLiteral("input.heic"),
                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
