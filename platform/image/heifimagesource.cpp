// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF, HEIC and AVIF through libheif: the primary image, decoded whole once
// with the rotation, mirroring and crop the file asks for, turned into sRGB
// through its ICC profile, and kept for the reads that follow. libheif
// cannot decode a part, so the picture is held to the decode limit, checked
// before decoding.

#include "platform/dib/dibwork.h"
#include "platform/handle.h"
#include "platform/image/colourprofile.h"
#include "platform/image/copyinto.h"
#include "platform/image/formatlibrary.h"
#include "platform/image/heifgrid.h"
#include "platform/image/imageformats.h"
#include "platform/image/scaledpart.h"
#include "platform/interruption.h"

#include <QFile>
#include <QRgba64>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

// No picture decoded whole is larger than this, as on the Qt path.
constexpr qint64 kDecodeLimitBytes = qint64(256) * 1024 * 1024;
// libheif refuses any image (tiles, alpha, thumbnails included) with a
// longer side while it reads the file, before it allocates.
constexpr int kLongestSide = 32768;
// Phones write a few hundred tiles; more than this is no photograph.
constexpr int kMostTiles = 4096;

// libheif's functions Kelvo calls, looked up when the first HEIF file is
// opened (formatlibrary.h).
#define KELVO_HEIF_FUNCTIONS(X)                                                                                        \
    X(heif_context_alloc)                                                                                              \
    X(heif_context_free)                                                                                               \
    X(heif_context_get_primary_image_handle)                                                                           \
    X(heif_context_read_from_memory_without_copy)                                                                      \
    X(heif_context_set_maximum_image_size_limit)                                                                       \
    X(heif_decode_image)                                                                                               \
    X(heif_image_get_bits_per_pixel_range)                                                                             \
    X(heif_image_get_plane)                                                                                            \
    X(heif_image_get_primary_height)                                                                                   \
    X(heif_image_get_primary_width)                                                                                    \
    X(heif_image_handle_get_color_profile_type)                                                                        \
    X(heif_image_handle_get_height)                                                                                    \
    X(heif_image_handle_get_ispe_height)                                                                               \
    X(heif_image_handle_get_ispe_width)                                                                                \
    X(heif_image_handle_get_luma_bits_per_pixel)                                                                       \
    X(heif_image_handle_get_raw_color_profile)                                                                         \
    X(heif_image_handle_get_raw_color_profile_size)                                                                    \
    X(heif_image_handle_get_width)                                                                                     \
    X(heif_image_handle_has_alpha_channel)                                                                             \
    X(heif_image_handle_release)                                                                                       \
    X(heif_image_is_premultiplied_alpha)                                                                               \
    X(heif_image_release)

struct HeifFunctions {
#define KELVO_DECLARE(name) decltype(&::name) name = nullptr;
    KELVO_HEIF_FUNCTIONS(KELVO_DECLARE)
#undef KELVO_DECLARE
};

// The functions, or why libheif cannot be used; looked up once.
const Result<HeifFunctions>& loadHeif()
{
    static const Result<HeifFunctions> functions = []() -> Result<HeifFunctions> {
        static FormatLibrary library("libheif.so.1");
        HeifFunctions found;
#define KELVO_LOOK_UP(name)                                                                                            \
    if (!(found.name = formatFunction<decltype(::name)>(library, #name)))                                              \
        return Unexpected(QStringLiteral("HEIF pictures need libheif: ") + library.error());
        KELVO_HEIF_FUNCTIONS(KELVO_LOOK_UP)
#undef KELVO_LOOK_UP
        return found;
    }();
    return functions;
}

// Only once a file is open, which loaded them.
const HeifFunctions& heif()
{
    return *loadHeif();
}

void freeContext(heif_context* context)
{
    heif().heif_context_free(context);
}

void releaseHandle(const heif_image_handle* handle)
{
    heif().heif_image_handle_release(handle);
}

using HeifContext = UniqueHandle<PointerTraits<heif_context, freeContext>>;
using HeifHandle = UniqueHandle<PointerTraits<const heif_image_handle, releaseHandle>>;
// A decode's picture (null when it failed) and libheif's word on it.
using HeifDecoded = std::pair<heif_image*, heif_error>;

// The brands of the still-picture and sequence kinds libheif reads.
bool isHeifBrand(QByteArrayView brand)
{
    static constexpr std::array<const char*, 11> kBrands{"heic", "heix", "hevc", "heim", "heis", "hevm",
                                                         "hevs", "mif1", "msf1", "avif", "avis"};
    return std::any_of(kBrands.begin(), kBrands.end(), [&](const char* known) { return brand == known; });
}

// An ISO-BMFF file type box first, naming a HEIF brand as its major brand or
// among its compatible ones (as far as the first bytes hold them).
bool isHeif(QByteArrayView head)
{
    if (head.size() < 16 || head.sliced(4, 4) != "ftyp")
        return false;
    const qsizetype boxSize = std::min(qsizetype(qFromBigEndian<quint32>(head.data())), head.size());
    if (boxSize < 16)
        return false;
    if (isHeifBrand(head.sliced(8, 4)))
        return true;
    for (qsizetype at = 16; at + 4 <= boxSize; at += 4) {
        if (isHeifBrand(head.sliced(at, 4)))
            return true;
    }
    return false;
}

QString reason(const QString& what, const heif_error& error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.message));
}

// What libheif hands over: four samples a pixel, 16 bits each for deeper
// pictures, turned into the picture kept in place.
qint64 decodedBytes(QSize size, int lumaBits)
{
    return qint64(size.width()) * size.height() * (lumaBits > 8 ? 8 : 4);
}

QString tooLarge(QSize size)
{
    return QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
        .arg(size.width())
        .arg(size.height())
        .arg(kDecodeLimitBytes / (1024 * 1024));
}

// The one call that blocks for the whole decode, which libheif cannot stop
// part way: the place to make it interruptible.
heif_error decodeHeifImage(const heif_image_handle* handle, heif_chroma chroma, heif_image** image)
{
    return heif().heif_decode_image(handle, image, heif_colorspace_RGB, chroma, nullptr);
}

// libheif's interleaved RGBA (8 bits a sample, or 16 little-endian for
// deeper pictures) turned into premultiplied ARGB32 in the same buffer: each
// pixel is written no further on than it was read from.
void toArgbInPlace(uchar* line, int width, bool deep, bool premultiplied)
{
    auto* out = reinterpret_cast<quint32*>(line);
    for (int x = 0; x < width; ++x) {
        if (deep) {
            std::array<quint16, 4> s;
            std::memcpy(s.data(), line + qsizetype(x) * 8, sizeof s);
            const QRgba64 pixel = QRgba64::fromRgba64(qFromLittleEndian(s[0]), qFromLittleEndian(s[1]),
                                                      qFromLittleEndian(s[2]), qFromLittleEndian(s[3]));
            out[x] = (premultiplied ? pixel : qPremultiply(pixel)).toArgb32();
        } else {
            const uchar* s = line + qsizetype(x) * 4;
            const QRgb pixel = qRgba(s[0], s[1], s[2], s[3]);
            out[x] = premultiplied ? pixel : qPremultiply(pixel);
        }
    }
}

// Samples of `bits` bits scaled to 16 in place, so that they round to 8 as
// any 16-bit picture's do.
void widenSamples(uchar* line, int width, int bits)
{
    const quint32 top = (1u << bits) - 1;
    for (qsizetype i = 0; i < qsizetype(width) * 4; ++i) {
        quint16 sample;
        std::memcpy(&sample, line + i * 2, 2);
        const quint32 value = std::min<quint32>(qFromLittleEndian(sample), top);
        sample = qToLittleEndian(quint16((value * 65535 + top / 2) / top));
        std::memcpy(line + i * 2, &sample, 2);
    }
}

// The transform from the file's ICC profile to sRGB; none without one or
// when lcms2 refuses it, and the samples are drawn as stored. An nclx
// profile is left to libheif, which applies its matrix; its primaries are
// taken as sRGB's.
std::optional<ColourTransform> colourOf(const heif_image_handle* handle)
{
    const heif_color_profile_type type = heif().heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return std::nullopt;
    const size_t size = heif().heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > size_t(ColourTransform::maxProfileBytes))
        return std::nullopt;
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (heif().heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return std::nullopt;
    Result<ColourTransform> transform = ColourTransform::fromIcc(profile, ColourSamples::Rgba);
    if (!transform)
        return std::nullopt;
    return std::move(*transform);
}

// A row of 16-bit samples rounded to 8 bits, for a colour transform.
void narrowSamples(const uchar* line, uchar* samples, int width)
{
    for (qsizetype i = 0; i < qsizetype(width) * 4; ++i) {
        quint16 sample;
        std::memcpy(&sample, line + i * 2, 2);
        samples[i] = uchar((qFromLittleEndian(sample) + 128) / 257);
    }
}

// A row of libheif's RGBA, 8 or 16 bits a sample, through `colour` into
// premultiplied ARGB32 in the same buffer.
void toSrgbInPlace(uchar* line, int width, bool deep, bool premultiplied, const ColourTransform& colour)
{
    thread_local std::vector<uchar> samples;
    thread_local std::vector<QRgb> argb;
    samples.resize(size_t(width) * 4);
    argb.resize(size_t(width));
    if (deep)
        narrowSamples(line, samples.data(), width);
    else
        std::memcpy(samples.data(), line, samples.size());
    colour.toArgb(samples.data(), argb.data(), width);
    auto* out = reinterpret_cast<QRgb*>(line);
    for (int x = 0; x < width; ++x)
        out[x] = premultiplied ? argb[size_t(x)] : qPremultiply(argb[size_t(x)]);
}

class HeifImageSource final : public ImageSource {
public:
    HeifImageSource(std::unique_ptr<QFile> file, HeifContext context, HeifHandle handle)
        : file_(std::move(file)), context_(std::move(context)), handle_(std::move(handle)),
          size_(heif().heif_image_handle_get_width(handle_.get()), heif().heif_image_handle_get_height(handle_.get())),
          transparent_(heif().heif_image_handle_has_alpha_channel(handle_.get()) != 0),
          lumaBits_(std::max(8, heif().heif_image_handle_get_luma_bits_per_pixel(handle_.get())))
    {
    }

    [[nodiscard]] QSize size() const override { return size_; }
    // The bits of the stored samples: the luma's for each colour, and alpha.
    [[nodiscard]] int bitDepth() const override { return lumaBits_ * (transparent_ ? 4 : 3); }
    [[nodiscard]] bool mayBeTransparent() const override { return transparent_; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;

private:
    bool decodeOnce();
    Result<HeifDecoded> decodeAside(heif_chroma chroma);
    Result<QImage> decode();
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    std::unique_ptr<QFile> file_;  // mapped, read by the context until decoded
    HeifContext context_;
    HeifHandle handle_;
    QSize size_;
    bool transparent_;
    int lumaBits_;
    QImage picture_;  // in libheif's own buffer, which it releases with it
    QString decodeError_;
    QString error_;
};

// libheif cannot stop a decode, so it runs aside: when the session ends
// Kelvo gives up on it at once and leaves it the file, the context and the
// handle it reads, since the program is ending.
Result<HeifDecoded> HeifImageSource::decodeAside(heif_chroma chroma)
{
    const heif_image_handle* handle = handle_.get();
    const int runningBefore = callsLeftRunning();
    Result<HeifDecoded> done = runInterruptibly<HeifDecoded>([handle, chroma]() -> Result<HeifDecoded> {
        heif_image* image = nullptr;
        const heif_error error = decodeHeifImage(handle, chroma, &image);
        return HeifDecoded{image, error};
    });
    // A decode given up on while it runs still reads them; one never started
    // does not.
    if (!done && callsLeftRunning() > runningBefore) {
        (void)file_.release();
        (void)context_.release();
        (void)handle_.release();
    }
    return done;
}

// The whole picture, or why not.
Result<QImage> HeifImageSource::decode()
{
    const bool deep = lumaBits_ > 8;
    const Result<HeifDecoded> done =
        decodeAside(deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA);
    if (!done)
        return Unexpected(done.error());
    heif_image* decoded = done->first;
    const heif_error error = done->second;
    if (error.code != heif_error_Ok) {
        heif().heif_image_release(decoded);
        return Unexpected(reason(QStringLiteral("Cannot decode the HEIF picture"), error));
    }
    int stride = 0;
    uchar* bits = heif().heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    const QSize got(heif().heif_image_get_primary_width(decoded), heif().heif_image_get_primary_height(decoded));
    QImage image;
    if (bits && stride % 4 == 0 && got == size_)
        image = QImage(
            bits, got.width(), got.height(), stride, imageFormat,
            [](void* owner) { heif().heif_image_release(static_cast<heif_image*>(owner)); }, decoded);
    if (image.isNull()) {
        heif().heif_image_release(decoded);
        return Unexpected(QStringLiteral("The picture decoded at another size than its header gives"));
    }
    const bool premultiplied = heif().heif_image_is_premultiplied_alpha(decoded) != 0;
    const int sampleBits =
        std::clamp(heif().heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved), 9, 16);
    const std::optional<ColourTransform> colour = colourOf(handle_.get());
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = bits + qsizetype(y) * stride;
        if (deep)
            widenSamples(line, image.width(), sampleBits);
        if (colour)
            toSrgbInPlace(line, image.width(), deep, premultiplied, *colour);
        else
            toArgbInPlace(line, image.width(), deep, premultiplied);
    }
    addDibWork(quint64(image.width()) * quint64(image.height()));
    return Result<QImage>(std::move(image));
}

// Decodes at the first read only; a failure is remembered, not tried again.
bool HeifImageSource::decodeOnce()
{
    if (picture_.isNull() && decodeError_.isEmpty()) {
        Result<QImage> decoded = decode();
        if (decoded)
            picture_ = std::move(*decoded);
        else
            decodeError_ = decoded.error();
        // The decoded picture is all that is read from now on.
        handle_.reset();
        context_.reset();
        file_.reset();
    }
    if (picture_.isNull())
        return fail(decodeError_);
    error_.clear();
    return true;
}

QImage HeifImageSource::readScaledPart(QSize scaled, QRect part)
{
    return scaledPart(size_, scaled, part, &error_, [this](QRect window, const RowSink& sink) {
        if (!decodeOnce())
            return false;
        for (int y = window.top(); y <= window.bottom(); ++y)
            sink(y, reinterpret_cast<const quint32*>(picture_.constScanLine(y)) + window.left());
        return true;
    });
}

bool HeifImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size_);
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    if (!decodeOnce())
        return false;
    copyInto(picture_, clipped, image);
    return !image.isNull();
}

// The primary image's grid, where it is one, against its image: libheif
// allocates a grid at the size its grid box gives, whatever the image says.
std::optional<QString> gridRefusal(QByteArrayView bytes, const heif_image_handle* handle)
{
    const Result<std::optional<HeifGrid>> found = primaryGrid(bytes);
    if (!found)
        return found.error();
    const std::optional<HeifGrid> grid = *found;
    if (!grid)
        return std::nullopt;
    const QSize stored(heif().heif_image_handle_get_ispe_width(handle),
                       heif().heif_image_handle_get_ispe_height(handle));
    if (grid->width != stored.width() || grid->height != stored.height())
        return QStringLiteral("The HEIF picture's grid is %1 x %2, not the %3 x %4 of its image")
            .arg(grid->width)
            .arg(grid->height)
            .arg(stored.width())
            .arg(stored.height());
    if (grid->rows * grid->columns > kMostTiles)
        return QStringLiteral("The HEIF picture's grid has %1 tiles (at most %2 are read)")
            .arg(grid->rows * grid->columns)
            .arg(kMostTiles);
    return std::nullopt;
}

// The decoder's buffers for every image the decode decodes, together,
// against the decode limit: libheif allocates what the streams code.
std::optional<QString> codedRefusal(QByteArrayView bytes)
{
    const Result<std::vector<HeifCodedImage>> images = primaryCodedImages(bytes);
    if (!images)
        return images.error();
    qint64 buffers = 0;
    for (const HeifCodedImage& image : *images)
        buffers += image.coded.bufferBytes();
    if (buffers > kDecodeLimitBytes)
        return QStringLiteral("The HEIF picture's coded images need %1 MB to decode (the limit is %2 MB decoded)")
            .arg(buffers / (1024 * 1024))
            .arg(kDecodeLimitBytes / (1024 * 1024));
    return std::nullopt;
}

// What the file declares, checked before anything is decoded.
std::optional<QString> refusal(QByteArrayView bytes, const heif_image_handle* handle)
{
    const QSize size(heif().heif_image_handle_get_width(handle), heif().heif_image_handle_get_height(handle));
    if (size.isEmpty())
        return QStringLiteral("The HEIF picture has no pixels");
    if (decodedBytes(size, heif().heif_image_handle_get_luma_bits_per_pixel(handle)) > kDecodeLimitBytes)
        return tooLarge(size);
    if (const std::optional<QString> why = gridRefusal(bytes, handle))
        return why;
    return codedRefusal(bytes);
}

OpenedImage openHeif(const QString& path)
{
    if (const Result<HeifFunctions>& functions = loadHeif(); !functions)
        return Unexpected(functions.error());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return Unexpected(QStringLiteral("Cannot open the HEIF picture: %1").arg(file->errorString()));
    const qint64 length = file->size();
    const uchar* mapped = length > 0 ? file->map(0, length) : nullptr;
    if (!mapped)
        return Unexpected(QStringLiteral("Cannot read the HEIF picture: %1").arg(file->errorString()));
    HeifContext context(heif().heif_context_alloc());
    if (!context)
        return Unexpected(QStringLiteral("Cannot start the HEIF decoder"));
    heif().heif_context_set_maximum_image_size_limit(context.get(), kLongestSide);
    heif_error error =
        heif().heif_context_read_from_memory_without_copy(context.get(), mapped, size_t(length), nullptr);
    if (error.code != heif_error_Ok)
        return Unexpected(reason(QStringLiteral("Cannot read the HEIF picture"), error));
    heif_image_handle* primary = nullptr;
    error = heif().heif_context_get_primary_image_handle(context.get(), &primary);
    HeifHandle handle(primary);
    if (error.code != heif_error_Ok || !handle)
        return Unexpected(reason(QStringLiteral("Cannot read the HEIF picture's primary image"), error));
    if (const std::optional<QString> why = refusal(QByteArrayView(mapped, length), primary))
        return Unexpected(*why);
    return OpenedImage(std::make_unique<HeifImageSource>(std::move(file), std::move(context), std::move(handle)));
}

}  // namespace

ImageFormatKind heifImageKind()
{
    return {[](const QString&, QByteArrayView head) { return isHeif(head); }, openHeif, true, "HEIC HEIF AVIF",
            "image/heic image/heif image/avif"};
}
