// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size an HEVC or AV1 stream codes its picture at, read from its
// sequence headers: what the decoder allocates, whatever the file's boxes
// say the picture is.

#include "platform/expected.h"

#include <QByteArrayView>

struct CodedSize {
    qint64 width = 0;
    qint64 height = 0;
    int bytesPerSample = 1;
    int planes = 3;

    // The decoder's picture buffers, each plane at full size.
    [[nodiscard]] qint64 bufferBytes() const { return width * height * bytesPerSample * planes; }
};

// The largest picture the sequence parameter sets of an 'hvcC' box and of
// the item's NAL units `data` declare. Refused when there is none, or one
// cannot be read: the decoder could not decode it either.
[[nodiscard]] Result<CodedSize> hevcCodedSize(QByteArrayView hvcC, QByteArrayView data);
// The same from the sequence header OBUs of an 'av1C' box and of `data`.
[[nodiscard]] Result<CodedSize> av1CodedSize(QByteArrayView av1C, QByteArrayView data);
