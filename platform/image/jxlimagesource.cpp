// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG XL through libjxl, streamed: the file goes in in chunks, the pixels
// come out as pieces of rows in whatever order the decoder's groups finish,
// and only those of the part wanted are kept; a scaled part is summed as they
// arrive, so the full-size picture is never held. libjxl turns the picture
// upright and converts XYB to sRGB itself; pixels kept in their own colour
// space go to sRGB through its profile. An animation shows its first frame.

#include "platform/handle.h"
#include "platform/image/colourprofile.h"
#include "platform/image/copyinto.h"
#include "platform/image/formatlibrary.h"
#include "platform/image/imageformats.h"
#include "platform/image/keptregion.h"
#include "platform/image/scaledpart.h"
#include "platform/image/spanscaler.h"
#include "platform/interruption.h"

#include <QFile>
#include <QRgba64>

#include <jxl/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The input goes to the decoder this much at a time.
constexpr qint64 kChunkBytes = 64 * 1024;
// No part is held above this, as on the other paths.
constexpr qint64 kDecodeLimitBytes = qint64(256) * 1024 * 1024;
// What libjxl may take through its memory manager, and what a picture may
// declare. libjxl 0.7 takes only its decoder object through the manager and
// its frame buffers from its own allocator, so the declared size is the
// bound that holds: at most 16 bytes a pixel, a float frame with alpha as an
// animation keeps for its later frames (a still picture streams at 3).
constexpr qint64 kDecoderLimitBytes = qint64(1024) * 1024 * 1024;
constexpr qint64 kDecoderBytesPerPixel = 16;

const QByteArray kCodestream("\xFF\x0A", 2);
const QByteArray kContainer("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);

bool isJxl(QByteArrayView head)
{
    return head.startsWith(kCodestream) || head.startsWith(kContainer);
}

// libjxl's functions Kelvo calls, looked up when the first JPEG XL file is
// opened (formatlibrary.h).
#define KELVO_JXL_FUNCTIONS(X)                                                                                         \
    X(JxlDecoderCreate)                                                                                                \
    X(JxlDecoderDestroy)                                                                                               \
    X(JxlDecoderSubscribeEvents)                                                                                       \
    X(JxlDecoderSetUnpremultiplyAlpha)                                                                                 \
    X(JxlDecoderProcessInput)                                                                                          \
    X(JxlDecoderReleaseInput)                                                                                          \
    X(JxlDecoderSetInput)                                                                                              \
    X(JxlDecoderCloseInput)                                                                                            \
    X(JxlDecoderGetBasicInfo)                                                                                          \
    X(JxlDecoderSetPreferredColorProfile)                                                                              \
    X(JxlDecoderGetColorAsEncodedProfile)                                                                              \
    X(JxlDecoderGetICCProfileSize)                                                                                     \
    X(JxlDecoderGetColorAsICCProfile)                                                                                  \
    X(JxlDecoderSetImageOutCallback)

struct JxlFunctions {
#define KELVO_DECLARE(name) decltype(&::name) name = nullptr;
    KELVO_JXL_FUNCTIONS(KELVO_DECLARE)
#undef KELVO_DECLARE
};

// The functions, or why libjxl cannot be used; looked up once.
const Result<JxlFunctions>& loadJxl()
{
    static const Result<JxlFunctions> functions = []() -> Result<JxlFunctions> {
        static FormatLibrary library("libjxl.so.0.7");
        JxlFunctions found;
#define KELVO_LOOK_UP(name)                                                                                            \
    if (!(found.name = formatFunction<decltype(::name)>(library, #name)))                                              \
        return Unexpected(QStringLiteral("JPEG XL pictures need libjxl: ") + library.error());
        KELVO_JXL_FUNCTIONS(KELVO_LOOK_UP)
#undef KELVO_LOOK_UP
        return found;
    }();
    return functions;
}

// Only once a file is open, which loaded them.
const JxlFunctions& jxl()
{
    return *loadJxl();
}

void destroyDecoder(JxlDecoder* decoder)
{
    jxl().JxlDecoderDestroy(decoder);
}

using Decoder = UniqueHandle<PointerTraits<JxlDecoder, destroyDecoder>>;

// Counts what libjxl allocates through its manager and refuses above the
// limit; each block keeps its size in front of it for the free.
class CountingMemory {
public:
    [[nodiscard]] JxlMemoryManager* manager() { return &manager_; }
    [[nodiscard]] bool refused() const { return refused_; }

private:
    static constexpr size_t kHeader = 16;  // keeps malloc's alignment

    static void* allocate(void* opaque, size_t size)
    {
        auto& self = *static_cast<CountingMemory*>(opaque);
        if (size > size_t(kDecoderLimitBytes - self.used_)) {
            self.refused_ = true;
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!block)
            return nullptr;
        *reinterpret_cast<size_t*>(block) = size;
        self.used_ += qint64(size);
        return block + kHeader;
    }
    static void release(void* opaque, void* address)
    {
        if (!address)
            return;
        auto* block = static_cast<unsigned char*>(address) - kHeader;
        static_cast<CountingMemory*>(opaque)->used_ -= qint64(*reinterpret_cast<size_t*>(block));
        std::free(block);
    }

    JxlMemoryManager manager_{this, allocate, release};
    qint64 used_ = 0;
    bool refused_ = false;
};

struct JxlHeader {
    QSize size;  // upright
    int bitsPerSample = 0;
    int channels = 0;
    bool alpha = false;
};

// Premultiplied ARGB pixels [x, x + count) of row y, all within the window.
using SpanSink = std::function<void(int x, int y, int count, const quint32* argb)>;

// One pass of libjxl over the file, from its start: the header, and when a
// sink is given the first frame's pixels within `window`. Its failures end
// in the reason kept.
class JxlPass {
public:
    // `colour`: the picture's own colour to sRGB, as the pass that read its
    // header found it (colour()); none for sRGB or XYB.
    explicit JxlPass(QFile& file, const ColourTransform* colour = nullptr) : file_(file), colour_(colour) {}

    [[nodiscard]] bool run(const SpanSink* sink, QRect window);
    [[nodiscard]] const JxlHeader& header() const { return header_; }
    [[nodiscard]] const QString& error() const { return error_; }
    // What a header pass found of the picture's colour.
    [[nodiscard]] std::optional<ColourTransform> colour() { return std::move(found_); }

private:
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }
    bool start();
    bool feed();
    bool takeHeader();
    bool chooseColour();
    [[nodiscard]] std::optional<ColourTransform> colourOfPixels() const;
    bool takePixels();
    static void receive(void* opaque, size_t x, size_t y, size_t count, const void* pixels);
    void receiveSpan(int x, int y, int count, const void* pixels);

    QFile& file_;
    const ColourTransform* colour_;
    std::optional<ColourTransform> found_;
    CountingMemory memory_;
    Decoder decoder_;
    QByteArray input_;
    JxlHeader header_;
    // libjxl 0.7 streams float output through its groups, but holds a whole
    // float frame (14 bytes a pixel) before it hands over integer samples.
    JxlPixelFormat format_{4, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
    bool deep_ = false;
    bool xyb_ = false;
    bool grey_ = false;
    const SpanSink* sink_ = nullptr;
    QRect window_;
    std::vector<quint32> span_;
    std::vector<quint32> converted_;
    QString error_;
};

bool JxlPass::start()
{
    if (!file_.seek(0))
        return fail(QStringLiteral("Cannot read the JPEG XL picture: %1").arg(file_.errorString()));
    decoder_.reset(jxl().JxlDecoderCreate(memory_.manager()));
    if (!decoder_)
        return fail(QStringLiteral("Cannot start the JPEG XL decoder"));
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING;
    if (sink_)
        events |= JXL_DEC_FULL_IMAGE;
    // Straight alpha out, premultiplied here as Qt rounds it.
    if (jxl().JxlDecoderSubscribeEvents(decoder_.get(), events) != JXL_DEC_SUCCESS ||
        jxl().JxlDecoderSetUnpremultiplyAlpha(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return fail(QStringLiteral("Cannot start the JPEG XL decoder"));
    return true;
}

bool JxlPass::run(const SpanSink* sink, QRect window)
{
    sink_ = sink;
    window_ = window;
    if (!start())
        return false;
    for (;;) {
        // Between two chunks of the file, and between libjxl's other events,
        // is where a decode can stop.
        if (decodeInterrupted())
            return fail(decodeInterruptedReason());
        switch (jxl().JxlDecoderProcessInput(decoder_.get())) {
        case JXL_DEC_NEED_MORE_INPUT:
            if (!feed())
                return false;
            break;
        case JXL_DEC_BASIC_INFO:
            if (!takeHeader())
                return false;
            break;
        case JXL_DEC_COLOR_ENCODING:
            if (!chooseColour())
                return false;
            if (!sink_)
                return true;
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (!takePixels())
                return false;
            break;
        case JXL_DEC_FULL_IMAGE:
            return true;  // the first frame is all Kelvo shows
        case JXL_DEC_SUCCESS:
            return fail(QStringLiteral("The JPEG XL picture has no frame"));
        default:
            if (memory_.refused())
                return fail(QStringLiteral("Decoding the JPEG XL picture would take more than %1 MB")
                                .arg(kDecoderLimitBytes / (1024 * 1024)));
            return fail(QStringLiteral("Cannot decode the JPEG XL picture: its data is damaged"));
        }
    }
}

// Hands libjxl what it has not taken yet and the next chunk of the file.
bool JxlPass::feed()
{
    const size_t left = jxl().JxlDecoderReleaseInput(decoder_.get());
    input_.remove(0, input_.size() - qsizetype(left));
    const QByteArray chunk = file_.read(kChunkBytes);
    if (chunk.isEmpty()) {
        if (file_.error() != QFileDevice::NoError)
            return fail(QStringLiteral("Cannot read the JPEG XL picture: %1").arg(file_.errorString()));
        return fail(QStringLiteral("Cannot decode the JPEG XL picture: the file ends before the picture does"));
    }
    input_.append(chunk);
    const bool atEnd = file_.atEnd();
    if (jxl().JxlDecoderSetInput(decoder_.get(), reinterpret_cast<const uint8_t*>(input_.constData()),
                                 size_t(input_.size())) != JXL_DEC_SUCCESS)
        return fail(QStringLiteral("Cannot decode the JPEG XL picture: libjxl took no input"));
    if (atEnd)
        jxl().JxlDecoderCloseInput(decoder_.get());
    return true;
}

// The size as shown: orientations 5 to 8 swap the stored width and height.
bool JxlPass::takeHeader()
{
    JxlBasicInfo info;
    if (jxl().JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS)
        return fail(QStringLiteral("Cannot read the JPEG XL picture's header"));
    if (info.xsize == 0 || info.ysize == 0)
        return fail(QStringLiteral("The JPEG XL picture has no pixels"));
    if (qint64(info.xsize) * info.ysize > kDecoderLimitBytes / kDecoderBytesPerPixel)
        return fail(QStringLiteral("A %1 x %2 JPEG XL picture is too large to decode (libjxl would take over %3 MB)")
                        .arg(info.xsize)
                        .arg(info.ysize)
                        .arg(kDecoderLimitBytes / (1024 * 1024)));
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    header_.size = turned ? QSize(int(info.ysize), int(info.xsize)) : QSize(int(info.xsize), int(info.ysize));
    header_.bitsPerSample = int(info.bits_per_sample);
    header_.alpha = info.alpha_bits > 0;
    header_.channels = int(info.num_color_channels) + (header_.alpha ? 1 : 0);
    deep_ = info.bits_per_sample > 8;
    xyb_ = !info.uses_original_profile;
    grey_ = info.num_color_channels == 1;
    return true;
}

// sRGB, or sRGB's primaries with the gamma a PNG gives for sRGB (0.45455,
// within 0.0005), which is taken for sRGB as the PNG reader takes it.
bool isSrgb(const JxlColorEncoding& encoding)
{
    const bool srgbPrimaries = encoding.color_space == JXL_COLOR_SPACE_GRAY || encoding.primaries == JXL_PRIMARIES_SRGB;
    const bool srgbCurve =
        encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB ||
        (encoding.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA && std::abs(encoding.gamma - 0.45455) <= 0.0005);
    return srgbPrimaries && encoding.white_point == JXL_WHITE_POINT_D65 && srgbCurve;
}

// XYB converts to whatever is asked, so to sRGB; pixels kept in another
// colour space are converted through the profile libjxl gives for them.
bool JxlPass::chooseColour()
{
    if (xyb_) {
        JxlColorEncoding srgb{};
        srgb.color_space = grey_ ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
        srgb.white_point = JXL_WHITE_POINT_D65;
        srgb.primaries = JXL_PRIMARIES_SRGB;
        srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
        srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
        if (jxl().JxlDecoderSetPreferredColorProfile(decoder_.get(), &srgb) != JXL_DEC_SUCCESS)
            return fail(QStringLiteral("Cannot have the JPEG XL picture decoded to sRGB"));
        return true;
    }
    if (!sink_)
        found_ = colourOfPixels();
    return true;
}

// None for sRGB; a profile that cannot be read draws the picture as stored,
// as the other readers do.
std::optional<ColourTransform> JxlPass::colourOfPixels() const
{
    JxlColorEncoding stored;
    if (jxl().JxlDecoderGetColorAsEncodedProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &stored) ==
            JXL_DEC_SUCCESS &&
        isSrgb(stored))
        return std::nullopt;
    size_t size = 0;
    if (jxl().JxlDecoderGetICCProfileSize(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size > size_t(ColourTransform::maxProfileBytes))
        return std::nullopt;
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (jxl().JxlDecoderGetColorAsICCProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                             reinterpret_cast<uint8_t*>(profile.data()), size) != JXL_DEC_SUCCESS)
        return std::nullopt;
    Result<ColourTransform> transform =
        ColourTransform::fromIcc(profile, grey_ ? ColourSamples::Grey : ColourSamples::Argb32);
    if (!transform)
        return std::nullopt;
    return std::move(*transform);
}

bool JxlPass::takePixels()
{
    if (jxl().JxlDecoderSetImageOutCallback(decoder_.get(), &format_, receive, this) != JXL_DEC_SUCCESS)
        return fail(QStringLiteral("Cannot decode the JPEG XL picture's pixels"));
    return true;
}

void JxlPass::receive(void* opaque, size_t x, size_t y, size_t count, const void* pixels)
{
    static_cast<JxlPass*>(opaque)->receiveSpan(int(x), int(y), int(count), pixels);
}

// A float sample as libjxl rounds it to `max` (255 or 65535).
int rounded(float sample, float max)
{
    return int(std::clamp(sample, 0.0f, 1.0f) * max + 0.5f);
}

// RGBA samples to premultiplied ARGB, as Qt premultiplies them: deeper ones
// at 16 bits, before they are rounded to 8, unless they go through a profile
// (at 8 bits). Only the window's pixels are converted.
void JxlPass::receiveSpan(int x, int y, int count, const void* pixels)
{
    if (y < window_.top() || y > window_.bottom())
        return;
    const int from = std::max(x, window_.left());
    const int to = std::min(x + count, window_.right() + 1);
    if (from >= to)
        return;
    span_.resize(size_t(to - from));
    const auto* rgba = static_cast<const float*>(pixels) + qsizetype(from - x) * 4;
    if (deep_ && !colour_) {
        for (size_t i = 0; i < span_.size(); ++i, rgba += 4) {
            const auto s = [&](int c) { return quint16(rounded(rgba[c], 65535.0f)); };
            span_[i] = qPremultiply(QRgba64::fromRgba64(s(0), s(1), s(2), s(3))).toArgb32();
        }
    } else {
        for (size_t i = 0; i < span_.size(); ++i, rgba += 4) {
            const auto s = [&](int c) { return rounded(rgba[c], 255.0f); };
            span_[i] = qRgba(s(0), s(1), s(2), s(3));
        }
        if (colour_) {
            converted_.resize(span_.size());
            colour_->argbToArgb(span_.data(), converted_.data(), int(span_.size()));
            span_.swap(converted_);
        }
        for (quint32& pixel : span_)
            pixel = qPremultiply(pixel);
    }
    (*sink_)(from, y, to - from, span_.data());
}

class JxlImageSource final : public ImageSource {
public:
    JxlImageSource(std::unique_ptr<QFile> file, const JxlHeader& header, std::optional<ColourTransform> colour)
        : file_(std::move(file)), header_(header), colour_(std::move(colour))
    {
    }

    [[nodiscard]] QSize size() const override { return header_.size; }
    // Bits per sample times the samples of a pixel: 24 for 8-bit RGB, 32 with
    // alpha, 8 for grey, 64 for 16-bit RGBA.
    [[nodiscard]] int bitDepth() const override { return header_.bitsPerSample * header_.channels; }
    [[nodiscard]] bool mayBeTransparent() const override { return header_.alpha; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { region_.announce(region & QRect(QPoint(0, 0), header_.size)); }

private:
    bool decode(QRect window, const SpanSink& sink);
    bool decodeRect(QRect rect, QImage& into);
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }
    QString tooLarge(QSize size) const
    {
        return QStringLiteral("A %1 x %2 part is too large to decode (the limit is %3 MB decoded)")
            .arg(size.width())
            .arg(size.height())
            .arg(kDecodeLimitBytes / (1024 * 1024));
    }

    std::unique_ptr<QFile> file_;  // open from the header on
    JxlHeader header_;
    std::optional<ColourTransform> colour_;  // none: sRGB or XYB
    KeptRegion region_;                      // a pass decodes the picture from its start
    QString error_;
};

bool JxlImageSource::decode(QRect window, const SpanSink& sink)
{
    JxlPass pass(*file_, colour_ ? &*colour_ : nullptr);
    if (!pass.run(&sink, window))
        return fail(pass.error());
    if (pass.header().size != header_.size)
        return fail(QStringLiteral("The JPEG XL picture changed since it was opened"));
    error_.clear();
    return true;
}

QImage JxlImageSource::readScaledPart(QSize scaled, QRect part)
{
    const QRect clipped = clippedScaledPart(scaled, part, &error_);
    if (clipped.isEmpty())
        return {};
    if (qint64(clipped.width()) * clipped.height() * 4 > kDecodeLimitBytes) {
        (void)fail(tooLarge(clipped.size()));
        return {};
    }
    SpanScaler scaler(header_.size, scaled, clipped);
    if (!scaler.allocate()) {
        (void)fail(
            QStringLiteral("Not enough memory for a %1 x %2 picture").arg(clipped.width()).arg(clipped.height()));
        return {};
    }
    if (!decode(scaler.sourceWindow(),
                [&](int x, int y, int count, const quint32* argb) { scaler.add(x, y, count, argb); }))
        return {};
    return scaler.result();
}

// `rect` of the picture into `into`, made for it.
bool JxlImageSource::decodeRect(QRect rect, QImage& into)
{
    into = QImage(rect.size(), imageFormat);
    if (into.isNull())
        return fail(QStringLiteral("Not enough memory for a %1 x %2 picture").arg(rect.width()).arg(rect.height()));
    into.fill(Qt::transparent);
    return decode(rect, [&](int x, int y, int count, const quint32* argb) {
        std::copy(argb, argb + count, reinterpret_cast<quint32*>(into.scanLine(y - rect.top())) + (x - rect.left()));
    });
}

// A pass decodes the picture from its start whatever the part, so the bands
// of an announced region come from one pass kept for them.
bool JxlImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), header_.size);
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    if (qint64(clipped.width()) * clipped.height() * 4 > kDecodeLimitBytes)
        return fail(tooLarge(clipped.size()));
    const auto decodeInto = [this](QRect part, QImage& into) { return decodeRect(part, into); };
    if (const std::optional<bool> kept = region_.read(clipped, image, decodeInto))
        return *kept;
    QImage decoded;
    if (!decodeRect(clipped, decoded))
        return false;
    copyInto(decoded, decoded.rect(), image);
    return !image.isNull();
}

OpenedImage openJxl(const QString& path)
{
    if (const Result<JxlFunctions>& functions = loadJxl(); !functions)
        return Unexpected(functions.error());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return Unexpected(QStringLiteral("Cannot open the JPEG XL picture: %1").arg(file->errorString()));
    JxlPass pass(*file);
    if (!pass.run(nullptr, QRect()))
        return Unexpected(pass.error());
    const JxlHeader header = pass.header();
    return OpenedImage(std::make_unique<JxlImageSource>(std::move(file), header, pass.colour()));
}

}  // namespace

ImageFormatKind jxlImageKind()
{
    return {[](const QString&, QByteArrayView head) { return isJxl(head); }, openJxl, true, "JXL", "image/jxl"};
}
