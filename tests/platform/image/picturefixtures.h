// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files the readers refuse or complain about, built in memory: a GIF
// whose frame claims more than a decode may hold, PNGs that libpng warns
// about and still reads.

#include <QByteArray>

// A whole GIF of one `width` x `height` frame over a few bytes of data.
[[nodiscard]] QByteArray hugeGif(quint16 width, quint16 height);

// What libpng warns about and reads past: a text chunk whose checksum is
// wrong, a gamma chunk of the wrong length.
enum class PngFlaw { TextChecksum, GammaLength };

// `png` with a chunk of that flaw right after its header.
[[nodiscard]] QByteArray pngWithFlaw(const QByteArray& png, PngFlaw flaw);

// `png` with a chunk `type` of `data` right after its header.
[[nodiscard]] QByteArray pngWithChunk(const QByteArray& png, const char* type, const QByteArray& data);

// A whole PNG whose header claims `width` x `height` of 8-bit `colourType`
// (interlaced or not) over a few hundred bytes of zero rows.
[[nodiscard]] QByteArray claimedPng(quint32 width, quint32 height, int colourType, bool interlaced);
