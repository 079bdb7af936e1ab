// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng, a row at a time: rows above the part wanted are decoded
// and dropped, decoding stops after its last row, and only its columns are
// kept; a scaled part is summed into the scaled output as the rows go by
// (the bitmap reader's scaler), so the picture is never held whole.
// Interlaced PNGs cannot be read in rows and decode whole, within the decode
// limit. A PNG's own colour (an iCCP profile, or gAMA with cHRM) is turned
// into sRGB as its rows go by, as Qt's reader would.

#include "platform/dib/dibwork.h"
#include "platform/image/colourprofile.h"
#include "platform/image/imageformats.h"
#include "platform/image/scaledpart.h"

#include <QFile>
#include <QRgba64>
#include <QScopeGuard>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A decode held whole (an interlaced PNG) is at most this, as on the Qt path.
constexpr int kDecodeLimitMegabytes = 256;
// No row buffer is larger than this, whatever width the header claims.
constexpr qint64 kRowLimitBytes = 64 * 1024 * 1024;
// Ancillary chunks are bounded: none is kept above this once decompressed
// (an iCCP profile is the largest that may be).
constexpr png_alloc_size_t kChunkLimitBytes = ColourTransform::maxProfileBytes;
constexpr png_uint_32 kChunkCountLimit = 1000;

const QByteArray kSignature("\x89PNG\r\n\x1A\n", 8);

struct PngHeader {
    QSize size;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    bool transparent = false;  // alpha or tRNS
};

// PNG's gAMA of sRGB (1/2.2), as writers round it.
constexpr png_fixed_point kSrgbGamma = 45455;
constexpr png_fixed_point kSrgbGammaSlack = 50;

// One libpng pass over the open file, from its start: rows go by once, so a
// later read goes on where the last stopped. Its errors end in the reason
// kept.
class PngDecoder {
public:
    // Reads the file's iCCP profile only when `readsColour`: the pass that
    // opens the picture, not each later one.
    PngDecoder(QFile& file, bool readsColour);
    ~PngDecoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    [[nodiscard]] bool readHeader(PngHeader* header);
    // The picture's own colour to sRGB, from the header read; none when it
    // is sRGB already or its colour chunks cannot be used (then it is drawn
    // as stored, as Qt's reader draws it).
    [[nodiscard]] std::optional<ColourTransform> colour(const PngHeader& header) const;
    // Turns the rows into sRGB through `colour`, which outlives the pass.
    void setColour(const ColourTransform* colour) { colour_ = colour; }
    // Sets the output up and checks what it will allocate.
    [[nodiscard]] bool start(const PngHeader& header);
    // Whether the rows of a window that starts at `top` are still to come.
    [[nodiscard]] bool reaches(int top) const { return interlaced_ || top >= nextRow_; }
    // Delivers the rows of `window` to `sink`, then stops.
    [[nodiscard]] bool readRows(QRect window, const RowSink& sink);
    [[nodiscard]] QString error() const { return error_; }

private:
    static void onError(png_structp png, png_const_charp message);
    static void onWarning(png_structp, png_const_charp) {}
    static void onRead(png_structp png, png_bytep data, png_size_t length);
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }
    bool setUpTransforms(const PngHeader& header);
    bool readRowsGuarded(int lastRow);
    void deliver(int y, const uchar* row);
    bool readWholeGuarded(png_bytepp rows);

    QFile& file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    QString error_;
    const RowSink* sink_ = nullptr;  // while readRows runs
    // 16-bit samples with alpha are premultiplied before they are rounded to
    // 8 bits, as Qt does: the rows are then RGBA of 16 bits each.
    bool deep_ = false;
    bool interlaced_ = false;
    int nextRow_ = 0;
    std::vector<uchar> row_;
    std::vector<uchar> whole_;  // an interlaced picture, decoded whole
    qint64 rowBytes_ = 0;
    QRect window_;
    std::vector<quint32> premultiplied_;
    const ColourTransform* colour_ = nullptr;
    std::vector<quint32> converted_;
};

PngDecoder::PngDecoder(QFile& file, bool readsColour) : file_(file)
{
    if (!file_.seek(0)) {
        error_ = QStringLiteral("Cannot read the PNG picture: %1").arg(file_.errorString());
        return;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png_)
        info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
        error_ = QStringLiteral("Cannot start the PNG decoder");
        return;
    }
    png_set_read_fn(png_, this, onRead);
    png_set_chunk_malloc_max(png_, kChunkLimitBytes);
    png_set_chunk_cache_max(png_, kChunkCountLimit);
    // Text and unknown chunks are never kept, so no text bomb is ever
    // inflated; the profile is inflated once, within the chunk limit, where
    // libpng checks its declared length before it inflates.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof(kSkipped) / 5));
    static const png_byte kProfile[] = "iCCP";
    if (!readsColour)
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kProfile, 1);
}

void PngDecoder::onError(png_structp png, png_const_charp message)
{
    auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    self->error_ = QStringLiteral("Cannot decode the PNG picture: %1").arg(QString::fromUtf8(message));
    png_longjmp(png, 1);
}

void PngDecoder::onRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->file_.read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file is cut short");
}

bool PngDecoder::readHeader(PngHeader* header)
{
    if (!info_)
        return false;
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_read_info(png_, info_);
    header->size = QSize(int(png_get_image_width(png_, info_)), int(png_get_image_height(png_, info_)));
    header->bitDepth = png_get_bit_depth(png_, info_);
    header->colourType = png_get_color_type(png_, info_);
    header->interlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    header->transparent = (header->colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    return true;
}

namespace {

bool near(png_fixed_point value, png_fixed_point wanted, png_fixed_point slack)
{
    return std::abs(qint64(value) - wanted) <= slack;
}

// Whether cHRM names sRGB's white point and primaries, as ImageMagick
// writes them beside the gAMA of sRGB.
bool srgbPrimaries(const std::array<png_fixed_point, 8>& xy)
{
    static constexpr std::array<png_fixed_point, 8> kSrgb{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (size_t i = 0; i < xy.size(); ++i) {
        if (!near(xy[i], kSrgb[i], 100))
            return false;
    }
    return true;
}

std::optional<ColourTransform> made(Result<ColourTransform> transform)
{
    if (!transform)
        return std::nullopt;
    return std::move(*transform);
}

}  // namespace

// An iCCP profile first (libpng has dropped one that does not fit the
// picture), then sRGB, then gAMA with cHRM. The gAMA of sRGB alone, or with
// sRGB's own primaries, is taken for sRGB: Qt would redraw it through a pure
// 2.2 curve, at most a level or two off; ImageMagick leaves it as it is.
std::optional<ColourTransform> PngDecoder::colour(const PngHeader& header) const
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) != 0) {
        const auto samples = header.colourType & PNG_COLOR_MASK_COLOR ? ColourSamples::Argb32 : ColourSamples::Grey;
        return made(ColourTransform::fromIcc(QByteArrayView(profile, qsizetype(length)), samples));
    }
    int intent = 0;
    png_fixed_point gamma = 0;
    if (png_get_sRGB(png_, info_, &intent) != 0 || png_get_gAMA_fixed(png_, info_, &gamma) == 0)
        return std::nullopt;
    std::array<png_fixed_point, 8> xy{};
    const bool primaries =
        png_get_cHRM_fixed(png_, info_, &xy[0], &xy[1], &xy[2], &xy[3], &xy[4], &xy[5], &xy[6], &xy[7]) != 0 &&
        !srgbPrimaries(xy);
    if (!primaries && near(gamma, kSrgbGamma, kSrgbGammaSlack))
        return std::nullopt;
    std::optional<Chromaticities> chromaticities;
    if (primaries) {
        const auto at = [&](int i) { return xy[size_t(i)] / 100000.0; };
        chromaticities = Chromaticities{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
    }
    return made(ColourTransform::fromGamma(gamma / 100000.0, chromaticities, ColourSamples::Argb32));
}

// Every sample to 8 bits, palette and grey to RGB, tRNS to alpha, stored as
// Kelvo's ARGB32 words (blue first in memory).
bool PngDecoder::setUpTransforms(const PngHeader& header)
{
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_set_expand(png_);
    png_set_gray_to_rgb(png_);
    if (deep_) {
        png_set_swap(png_);  // native 16-bit samples
    } else {
        png_set_scale_16(png_);
        if (!header.transparent)
            png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png_);
    }
    if (header.interlaced)
        (void)png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return true;
}

// Reads the rows up to lastRow, handing each on; no C++ object lives in
// this frame, so libpng's longjmp out of it skips no destructor.
bool PngDecoder::readRowsGuarded(int lastRow)
{
    if (setjmp(png_jmpbuf(png_)))
        return false;
    for (; nextRow_ <= lastRow; ++nextRow_) {
        png_read_row(png_, row_.data(), nullptr);
        deliver(nextRow_, row_.data());
    }
    return true;
}

bool PngDecoder::readWholeGuarded(png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_read_image(png_, rows);
    return true;
}

// Row `y` of the picture as decoded: the window's columns, premultiplied,
// go to the sink when the row lies in the window.
void PngDecoder::deliver(int y, const uchar* row)
{
    if (y < window_.top() || y > window_.bottom())
        return;
    if (deep_) {
        const auto* rgba = reinterpret_cast<const quint16*>(row) + qsizetype(window_.left()) * 4;
        for (int x = 0, n = window_.width(); x < n; ++x, rgba += 4)
            premultiplied_[size_t(x)] =
                qPremultiply(QRgba64::fromRgba64(rgba[0], rgba[1], rgba[2], rgba[3])).toArgb32();
    } else {
        const auto* argb = reinterpret_cast<const quint32*>(row) + window_.left();
        if (colour_) {
            converted_.resize(size_t(window_.width()));
            colour_->argbToArgb(argb, converted_.data(), window_.width());
            argb = converted_.data();
        }
        for (int x = 0, n = window_.width(); x < n; ++x)
            premultiplied_[size_t(x)] = qPremultiply(argb[x]);
    }
    addDibWork(quint64(window_.width()));
    (*sink_)(y, premultiplied_.data());
}

bool PngDecoder::start(const PngHeader& header)
{
    // A colour transform takes 8-bit samples.
    deep_ = header.bitDepth == 16 && header.transparent && !colour_;
    interlaced_ = header.interlaced;
    if (!setUpTransforms(header))
        return false;
    rowBytes_ = qint64(png_get_rowbytes(png_, info_));
    if (rowBytes_ != qint64(header.size.width()) * (deep_ ? 8 : 4) || rowBytes_ > kRowLimitBytes)
        return fail(
            QStringLiteral("A PNG picture %1 pixels wide has rows too long to decode").arg(header.size.width()));
    if (!interlaced_) {
        row_.resize(size_t(rowBytes_));
        return true;
    }
    // Interlaced: every pass covers the whole picture, so it is held whole.
    if (rowBytes_ * header.size.height() > qint64(kDecodeLimitMegabytes) * 1024 * 1024)
        return fail(QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
                        .arg(header.size.width())
                        .arg(header.size.height())
                        .arg(kDecodeLimitMegabytes));
    whole_.resize(size_t(rowBytes_ * header.size.height()));
    std::vector<png_bytep> rows(static_cast<size_t>(header.size.height()));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = whole_.data() + qsizetype(y) * rowBytes_;
    return readWholeGuarded(rows.data());
}

bool PngDecoder::readRows(QRect window, const RowSink& sink)
{
    sink_ = &sink;
    window_ = window;
    premultiplied_.resize(size_t(window.width()));
    if (!interlaced_)
        return readRowsGuarded(window.bottom());
    for (int y = window.top(); y <= window.bottom(); ++y)
        deliver(y, whole_.data() + qsizetype(y) * rowBytes_);
    return true;
}

// The bit depth as Qt's reader reports it for the same file, which the
// information box shows.
int depthOf(const PngHeader& header)
{
    const bool deep = header.bitDepth == 16;
    if (header.colourType == PNG_COLOR_TYPE_PALETTE)
        return header.bitDepth == 1 ? 1 : 8;
    if (header.transparent)
        return deep ? 64 : 32;
    if (header.colourType == PNG_COLOR_TYPE_GRAY)
        return header.bitDepth == 1 ? 1 : deep ? 16 : 8;
    return deep ? 64 : 24;
}

class PngImageSource final : public ImageSource {
public:
    PngImageSource(std::unique_ptr<QFile> file, const PngHeader& header, std::optional<ColourTransform> colour)
        : file_(std::move(file)), header_(header), colour_(std::move(colour))
    {
    }

    [[nodiscard]] QSize size() const override { return header_.size; }
    [[nodiscard]] int bitDepth() const override { return depthOf(header_); }
    [[nodiscard]] bool mayBeTransparent() const override { return header_.transparent; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { region_ = region & QRect(QPoint(0, 0), size()); }

private:
    bool decode(QRect window, const RowSink& sink);
    bool decodeInto(QRect rect, QImage& image);
    QImage fail(const QString& why)
    {
        error_ = why;
        return {};
    }

    std::unique_ptr<QFile> file_;  // open from the header on, so a file removed meanwhile still reads
    PngHeader header_;
    std::optional<ColourTransform> colour_;  // none: sRGB as stored
    QString error_;
    std::unique_ptr<PngDecoder> pass_;  // goes on down the picture while reads go down it
    // Rows of the region to be read, its whole width, kept while narrower
    // reads of the same rows (the tiles of one band) follow.
    QRect region_;
    QImage rows_;
    QRect rowsRect_;
};

bool PngImageSource::decode(QRect window, const RowSink& sink)
{
    if (!pass_ || !pass_->reaches(window.top())) {
        pass_ = std::make_unique<PngDecoder>(*file_, false);
        pass_->setColour(colour_ ? &*colour_ : nullptr);
        PngHeader header;
        if (!pass_->readHeader(&header) || header.size != header_.size || !pass_->start(header)) {
            error_ = pass_->error();
            pass_.reset();
            return false;
        }
    }
    if (!pass_->readRows(window, sink)) {
        error_ = pass_->error();
        pass_.reset();
        return false;
    }
    error_.clear();
    return true;
}

QImage PngImageSource::readScaledPart(QSize scaled, QRect part)
{
    return scaledPart(size(), scaled, part, &error_,
                      [this](QRect window, const RowSink& sink) { return decode(window, sink); });
}

bool PngImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size());
    if (clipped.isEmpty()) {
        (void)fail(QStringLiteral("The rectangle lies outside the picture"));
        return false;
    }
    const bool narrower = region_.contains(clipped) && clipped.width() < region_.width();
    if (!narrower || qint64(region_.width()) * clipped.height() * 4 > kRowLimitBytes)
        return decodeInto(clipped, image);
    if (rows_.isNull() || !rowsRect_.contains(clipped)) {
        rowsRect_ = QRect(region_.left(), clipped.top(), region_.width(), clipped.height());
        if (!decodeInto(rowsRect_, rows_)) {
            rows_ = QImage();
            return false;
        }
    }
    const QRect within = clipped.translated(-rowsRect_.topLeft());
    if (image.size() != clipped.size() || image.format() != imageFormat) {
        image = rows_.copy(within);
        return !image.isNull();
    }
    for (int y = 0; y < within.height(); ++y)
        std::memcpy(image.scanLine(y), rows_.constScanLine(within.top() + y) + qsizetype(within.left()) * 4,
                    size_t(within.width()) * 4);
    return true;
}

bool PngImageSource::decodeInto(QRect rect, QImage& image)
{
    if (image.size() != rect.size() || image.format() != imageFormat)
        image = QImage(rect.size(), imageFormat);
    if (image.isNull()) {
        (void)fail(QStringLiteral("Not enough memory for a %1 x %2 picture").arg(rect.width()).arg(rect.height()));
        return false;
    }
    const size_t bytes = size_t(rect.width()) * 4;
    return decode(rect, [&](int y, const quint32* argb) { std::memcpy(image.scanLine(y - rect.top()), argb, bytes); });
}

OpenedImage openPng(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return Unexpected(QStringLiteral("Cannot open the PNG picture: %1").arg(file->errorString()));
    PngHeader header;
    std::optional<ColourTransform> colour;
    {
        PngDecoder decoder(*file, true);
        if (!decoder.readHeader(&header))
            return Unexpected(decoder.error());
        colour = decoder.colour(header);
    }
    return OpenedImage(std::make_unique<PngImageSource>(std::move(file), header, std::move(colour)));
}

}  // namespace

ImageFormatKind pngImageKind()
{
    return {[](const QString&, QByteArrayView head) { return head.startsWith(QByteArrayView(kSignature)); }, openPng,
            true};
}
