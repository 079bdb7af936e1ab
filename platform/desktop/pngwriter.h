// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PNG file written row by row (8-bit RGB, no filter), so that a picture
// the size of a screen is never held whole.

#include "platform/handle.h"

#include <QRgb>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

struct z_stream_s;

class PngWriter {
public:
    // `deflateLevel` as zlib takes it: 0 stores the rows as they are.
    explicit PngWriter(int deflateLevel);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Creates `path` (mode 0600; it must not exist yet) for a picture of `size`.
    [[nodiscard]] bool open(const QString& path, QSize size);
    // The next row, size.width() pixels.
    [[nodiscard]] bool writeRow(const QRgb* pixels);
    // Ends the file once every row is written; false when anything failed.
    [[nodiscard]] bool finish();

private:
    [[nodiscard]] bool deflateInto(int flush);
    [[nodiscard]] bool writeChunk(const char type[4], const unsigned char* data, size_t length);
    [[nodiscard]] bool writeAll(const void* data, size_t length);

    int level_;
    FileDescriptor fd_;
    QSize size_;
    int rowsWritten_ = 0;
    bool failed_ = false;
    std::unique_ptr<z_stream_s> stream_;
    std::vector<unsigned char> row_;
    std::vector<unsigned char> out_;
};
