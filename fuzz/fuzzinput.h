// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a private scratch directory for the files
// the inputs become, how a failed check ends the run, and the reads the
// program makes of a picture.

#include "platform/image/imagesource.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A file of this process's scratch directory (made once, removed at exit)
// holding `bytes`.
[[nodiscard]] QString fuzzFile(const QString& name, const QByteArray& bytes);
[[nodiscard]] QString fuzzScratchDirectory();

// Where a rectangle `length` long starts to hang half over the end of
// `extent`, kept where its far edge is still an int: a picture may be
// 2147483647 pixels wide.
[[nodiscard]] int nearTheEnd(int extent, int length);

// Says what went wrong and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fuzzFailure(const QString& what);

// Fails unless `image` is null or has the size asked for, the sources'
// format and premultiplied pixels, all opaque where `opaque`.
void checkReadImage(const QImage& image, QSize expected, bool opaque, const char* read);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
