// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktopcomposer.h"

#include "platform/image/imagesource.h"

#include <QImage>
#include <QVarLengthArray>

#include <algorithm>

// A stretch of one axis of the bitmap and where it lands on the screen.
struct WallpaperSpan {
    int from = 0;  // first bitmap column (or row)
    int length = 0;
    int at = 0;            // screen position of `from`; for a repeating span, of one of its copies
    bool repeats = false;  // the whole axis, repeated every bitmap length
};

namespace {

using Span = WallpaperSpan;
using Spans = QVarLengthArray<Span, 2>;

qint64 floorMod(qint64 value, qint64 divisor)
{
    const qint64 r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// The part of a bitmap `length` long at `origin` that covers [start, start + extent).
Spans onceSpans(int start, int extent, qint64 origin, int length)
{
    const qint64 from = std::max<qint64>(0, start - origin);
    const qint64 to = std::min<qint64>(length, start + extent - origin);
    if (from >= to)
        return {};
    return {Span{int(from), int(to - from), int(origin + from), false}};
}

// The same for tiles: a stretch at least a bitmap long needs the whole axis;
// a shorter one needs one piece, or two where it crosses a seam between tiles.
Spans tiledSpans(int start, int extent, qint64 origin, int length)
{
    if (extent >= length)
        return {Span{0, length, int(floorMod(origin, length)), true}};
    const int first = int(floorMod(start - origin, length));
    const int firstLength = std::min(length - first, extent);
    Spans spans{Span{first, firstLength, start, false}};
    if (firstLength < extent)
        spans.append(Span{0, extent - firstLength, start + firstLength, false});
    return spans;
}

// The spans along one axis of a band that starts at `start`, placed from the
// band's own start.
Spans bandSpans(int start, int extent, int origin, int length, bool tiled)
{
    Spans spans = tiled ? tiledSpans(start, extent, origin, length) : onceSpans(start, extent, origin, length);
    for (Span& span : spans)
        span.at -= start;
    return spans;
}

// `pixel` over `beneath`, both premultiplied: the skipped pixels of RLE data
// (alpha 0) and a picture's transparent ones let what lies beneath show.
quint32 over(quint32 pixel, quint32 beneath)
{
    const quint32 alpha = pixel >> 24;
    if (alpha == 255)
        return pixel;
    const quint32 rest = 255 - alpha;
    const auto channel = [&](int shift) {
        return (pixel >> shift & 0xFF) + ((beneath >> shift & 0xFF) * rest + 127) / 255;
    };
    return channel(24) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// Copies `count` pixels of a decoded row; where the picture may be
// transparent, over what the band holds there.
void copyPixels(const quint32* from, quint32* to, int count, bool transparent)
{
    if (!transparent) {
        std::copy_n(from, count, to);
        return;
    }
    for (int i = 0; i < count; ++i)
        to[i] = over(from[i], to[i]);
}

// One row of a piece into one band row: once at x.at, or, for a repeating
// span, every x.length pixels across the row. A repeating row holds the
// same pixels one period further on, so after the first period it is
// copied from itself, in doubling steps.
void copyRow(const quint32* from, quint32* to, const Span& x, int bandWidth, bool transparent)
{
    if (!x.repeats) {
        copyPixels(from, to + x.at, x.length, transparent);
        return;
    }
    const int period = std::min(x.length, bandWidth);
    const int first = int(floorMod(-qint64(x.at), x.length));  // the piece column at band column 0
    const int head = std::min(x.length - first, period);
    copyPixels(from + first, to, head, transparent);
    copyPixels(from, to + head, period - head, transparent);
    for (int done = period; done < bandWidth; done *= 2)
        std::copy_n(to, std::min(done, bandWidth - done), to + done);
}

// Puts one decoded piece of the bitmap into the band; a repeating axis fills
// the band's whole width (or height) with copies of it.
void copyPiece(QImage& band, const QImage& piece, const Span& x, const Span& y, bool transparent)
{
    const int top = y.repeats ? 0 : y.at;
    const int bottom = y.repeats ? band.height() : y.at + y.length;
    for (int row = top; row < bottom; ++row) {
        const int source = y.repeats ? int(floorMod(row - qint64(y.at), y.length)) : row - y.at;
        copyRow(reinterpret_cast<const quint32*>(piece.constScanLine(source)),
                reinterpret_cast<quint32*>(band.scanLine(row)), x, band.width(), transparent);
    }
}

// A part decoded straight into the band shows the colour beneath its
// transparent pixels; the opaque ones are left as they are.
void showColourBeneath(QImage& part, QRgb colour)
{
    const int width = part.width();
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(part.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x] < 0xFF000000u)
                line[x] = over(line[x], colour);
        }
    }
}

// Whether spans along an axis `extent` long leave none of it out.
bool coverAll(const Spans& spans, int extent)
{
    int covered = 0;
    for (const Span& span : spans)
        covered += span.repeats ? extent : span.length;
    return covered >= extent;
}

}  // namespace

QPoint wallpaperOrigin(QSize screen, QSize bitmap, QPoint profileOrigin)
{
    const auto axis = [](int origin, int screenLength, int bitmapLength) {
        return origin != 0 ? origin : (screenLength - bitmapLength) / 2;
    };
    return {axis(profileOrigin.x(), screen.width(), bitmap.width()),
            axis(profileOrigin.y(), screen.height(), bitmap.height())};
}

namespace {

// Where a bitmap at `origin` lies on the screen; the sums are taken wide, as
// an origin may lie anywhere an integer can.
QRect onScreen(QSize screen, QPoint origin, QSize bitmap)
{
    const auto clip = [](qint64 at, qint64 length, int extent) {
        return std::pair{int(std::clamp<qint64>(at, 0, extent)), int(std::clamp<qint64>(at + length, 0, extent))};
    };
    const auto [left, right] = clip(origin.x(), bitmap.width(), screen.width());
    const auto [top, bottom] = clip(origin.y(), bitmap.height(), screen.height());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

WallpaperPicture::WallpaperPicture(QSize screen, QRgb colour, ImageSource* bitmap, QPoint origin, bool tiled)
    : screen_(screen), colour_(colour), bitmap_(bitmap), origin_(origin), tiled_(tiled)
{
    if (!bitmap_)
        return;
    area_ = tiled_ ? QRect(QPoint(0, 0), screen_) : onScreen(screen_, origin_, bitmap_->size());
    // The bands read the part on screen (every tile's pixels may be).
    bitmap_->willRead(tiled_ || area_.isEmpty() ? QRect(QPoint(0, 0), bitmap_->size()) : area_.translated(-origin_));
}

QRect WallpaperPicture::bitmapArea() const
{
    return area_;
}

bool WallpaperPicture::drawBand(QImage& band, QPoint at)
{
    if (!bitmap_)
        return true;
    const QSize bitmap = bitmap_->size();
    const Spans columns = bandSpans(at.x(), band.width(), origin_.x(), bitmap.width(), tiled_);
    const Spans rows = bandSpans(at.y(), band.height(), origin_.y(), bitmap.height(), tiled_);
    if (columns.isEmpty() || rows.isEmpty()) {
        band.fill(colour_);
        return true;
    }
    // Transparent pixels (those RLE data skips, a picture's alpha) show the
    // colour beneath.
    const bool transparent = bitmap_->mayBeTransparent();
    const bool repeats = columns[0].repeats || rows[0].repeats;
    if ((transparent && repeats) || !coverAll(columns, band.width()) || !coverAll(rows, band.height()))
        band.fill(colour_);
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            if (!drawPiece(band, column, row, repeats, transparent))
                return false;
        }
    }
    return true;
}

// A piece that lands once is decoded where it lands; a repeating one is
// decoded aside and copied.
bool WallpaperPicture::drawPiece(QImage& band, const WallpaperSpan& column, const WallpaperSpan& row, bool repeats,
                                 bool transparent)
{
    const QRect part(column.from, row.from, column.length, row.length);
    if (!repeats)
        return decodeInPlace(band, part, QPoint(column.at, row.at));
    QImage piece = pieceBuffer(part.size());
    if (!bitmap_->readRectInto(part, piece))
        return false;
    copyPiece(band, piece, column, row, transparent);
    return true;
}

// An opaque pixel has the same bits in the reader's format as in the band's,
// so the band's memory at `at` is decoded into as it is.
bool WallpaperPicture::decodeInPlace(QImage& band, const QRect& part, QPoint at)
{
    uchar* corner = band.bits() + qsizetype(at.y()) * band.bytesPerLine() + qsizetype(at.x()) * 4;
    QImage view(corner, part.width(), part.height(), band.bytesPerLine(), ImageSource::imageFormat);
    if (!bitmap_->readRectInto(part, view))
        return false;
    if (bitmap_->mayBeTransparent())
        showColourBeneath(view, colour_);
    return true;
}

// The pieces are decoded into memory that the picture keeps from band to
// band, grown to the largest piece asked for.
QImage WallpaperPicture::pieceBuffer(QSize size)
{
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    if (pieces_.size() < pixels)
        pieces_.resize(pixels);
    return QImage(reinterpret_cast<uchar*>(pieces_.data()), size.width(), size.height(), qsizetype(size.width()) * 4,
                  ImageSource::imageFormat);
}
