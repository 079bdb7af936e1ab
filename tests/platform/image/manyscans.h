// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A grey progressive JPEG that is cheap to make and slow to decode: `scans`
// scans (within the reader's bound), each over every block of the frame, in
// a file of about one bit a block. Decoding an 8000 x 8000 one with 499
// scans takes seconds; making it takes milliseconds.

#include <QByteArray>
#include <QSize>

[[nodiscard]] QByteArray progressiveJpegOfManyScans(QSize size, int scans);
