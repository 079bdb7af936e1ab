// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo, decoded only as far as the part asked for: the
// DCT scales down to the smallest size not below the one asked, columns are
// cropped, rows above the part skipped, and decoding stops after its last
// row; Kelvo's own area average takes the rest of the way. An embedded ICC
// profile (APP2 segments) turns the rows into sRGB, CMYK ones too.

#include "platform/dib/dibformat.h"
#include "platform/dib/dibpixels.h"
#include "platform/dib/dibscaler.h"
#include "platform/dib/dibwork.h"
#include "platform/errnotext.h"
#include "platform/image/colourprofile.h"
#include "platform/image/copyinto.h"
#include "platform/image/imageformats.h"
#include "platform/image/orientation.h"
#include "platform/interruption.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

FilePointer openFile(const QString& path)
{
    return FilePointer(std::fopen(QFile::encodeName(path).constData(), "rbe"));
}

// What libjpeg may allocate for one decode, its coefficient buffers included.
constexpr long kMemoryLimit = 448L * 1024 * 1024;
// A progressive picture keeps the whole frame's coefficients: refused above
// this before any is allocated. A 48-Mpixel photo without chroma subsampling
// needs 288 MB.
constexpr qint64 kCoefficientLimit = qint64(384) * 1024 * 1024;
// An image of more than this is not made (as on Qt's path).
constexpr qint64 kImageLimit = qint64(256) * 1024 * 1024;
// The part about to be read is kept up to this; past it each band decodes
// on its own, so that no size of picture is refused for what it holds.
constexpr qint64 kKeptBytes = qint64(64) * 1024 * 1024;
// Real pictures have a dozen scans and a few dozen segments; an encoder that
// sends each coefficient alone still stays below 500 scans.
constexpr int kMaxScans = 500;
constexpr int kMaxSegments = 10000;
// The start of an EXIF segment read for its orientation; IFD0 lies there.
constexpr int kExifBytes = 4096;

// libjpeg's state for one decode of one file. Every libjpeg call runs under
// a setjmp of its own, where no C++ object lives, so that an error's longjmp
// skips no destructor; the reason is kept.
class JpegDecoder {
public:
    // Reads `file` from its start; it stays open for the next decode.
    explicit JpegDecoder(std::FILE* file);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the markers up to the first scan; `exif` notes the EXIF
    // orientation and collects the colour profile.
    [[nodiscard]] bool readHeader(bool exif);
    // The profile's segments joined, once readHeader(true) has read them all;
    // empty when there is none, or some are missing or too large.
    [[nodiscard]] QByteArray profile() const;
    // Turns the rows into sRGB through `colour`, which outlives the decoder.
    void setColour(const ColourTransform* colour) { colour_ = colour; }
    // Starts decoding at scale `eighths` / 8 to `size`.
    [[nodiscard]] bool start(int eighths, QSize size);
    // Keeps columns [left, left + width) of the output; the first kept
    // pixel of a row lies at offset() pixels into it.
    [[nodiscard]] bool crop(int left, int width);
    [[nodiscard]] bool skip(int rows);
    void countRows(int rows) const;
    // The next row as premultiplied ARGB32, past the crop's widening.
    [[nodiscard]] const uchar* readRow();

    [[nodiscard]] const QString& reason() const { return reason_; }
    [[nodiscard]] QSize size() const { return {int(cinfo_.image_width), int(cinfo_.image_height)}; }
    [[nodiscard]] int components() const { return cinfo_.num_components; }
    [[nodiscard]] int orientation() const { return orientation_; }
    [[nodiscard]] bool sawAdobeMarker() const { return cinfo_.saw_Adobe_marker != 0; }
    [[nodiscard]] bool isCmyk() const
    {
        return cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
    }

private:
    static JpegDecoder& of(j_common_ptr cinfo) { return *static_cast<JpegDecoder*>(cinfo->client_data); }
    // Ends the decode with the reason `why()` gives: made and stored
    // before the longjmp, so that no temporary is left undestroyed.
    template <typename Reason> [[noreturn]] void fail(Reason why)
    {
        reason_ = why();
        std::longjmp(jump_, 1);
    }
    [[noreturn]] static void errorExit(j_common_ptr cinfo);
    static void emitMessage(j_common_ptr cinfo, int level);
    static void countScans(j_common_ptr cinfo);
    static boolean skipSegment(j_decompress_ptr cinfo);
    [[nodiscard]] int nextByte();
    void readExif(long& length);
    void readApp2(long& length);
    void checkCoefficients();
    [[nodiscard]] qint64 blocks() const;
    [[nodiscard]] qint64 coefficientBytes() const;
    void cmykToArgb(uchar* row) const;
    [[nodiscard]] const uchar* inSrgb();

    std::FILE* file_ = nullptr;
    jpeg_decompress_struct cinfo_{};
    jpeg_error_mgr error_{};
    jpeg_progress_mgr progress_{};
    std::jmp_buf jump_{};
    bool created_ = false;
    bool wantExif_ = false;
    int segments_ = 0;
    int orientation_ = 1;
    // The profile's segments by their number, 1 to their count; bounded
    // together by ColourTransform::maxProfileBytes.
    std::vector<std::vector<uchar>> profile_;
    qsizetype profileBytes_ = 0;
    bool profileBroken_ = false;
    const ColourTransform* colour_ = nullptr;
    int offset_ = 0;
    std::vector<uchar> row_;
    std::vector<QRgb> converted_;
    std::array<uchar, kExifBytes> exif_{};
    QString reason_;
};

JpegDecoder::JpegDecoder(std::FILE* file) : file_(file)
{
    if (!file_ || std::fseek(file_, 0, SEEK_SET) != 0) {
        reason_ = QStringLiteral("Cannot open the file: ") + errnoText(errno);
        file_ = nullptr;
    }
    cinfo_.err = jpeg_std_error(&error_);
    error_.error_exit = errorExit;
    error_.emit_message = emitMessage;
    progress_.progress_monitor = countScans;
    cinfo_.client_data = this;
}

JpegDecoder::~JpegDecoder()
{
    if (created_)
        jpeg_destroy_decompress(&cinfo_);
}

void JpegDecoder::errorExit(j_common_ptr cinfo)
{
    std::array<char, JMSG_LENGTH_MAX> text{};
    (*cinfo->err->format_message)(cinfo, text.data());
    const char* message = text.data();
    of(cinfo).fail(
        [message] { return QStringLiteral("Cannot decode the JPEG picture: ") + QString::fromLocal8Bit(message); });
}

// Warnings about the headers' own fields (stray bytes before a marker,
// which cameras leave, an unknown JFIF version or Adobe transform) do not
// touch the pixels.
bool isHarmless(int code)
{
    return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
           code == JWRN_BOGUS_ICC || code == JWRN_NOT_SEQUENTIAL;
}

// Any other warning means data was missing or damaged and libjpeg would
// make the rest up: that fails the decode. Trace messages do not.
void JpegDecoder::emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && !isHarmless(cinfo->err->msg_code))
        errorExit(cinfo);
}

void JpegDecoder::countScans(j_common_ptr cinfo)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decodeInterrupted())
        of(cinfo).fail(decodeInterruptedReason);
    if (decompress->input_scan_number > kMaxScans)
        of(cinfo).fail([] { return QStringLiteral("The JPEG picture has more than %1 scans").arg(kMaxScans); });
}

int JpegDecoder::nextByte()
{
    jpeg_source_mgr* src = cinfo_.src;
    if (src->bytes_in_buffer == 0)
        (void)(*src->fill_input_buffer)(&cinfo_);  // the stdio source never suspends
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// Comment and application segments are passed over, never kept: only the
// EXIF orientation and a profile's presence are read, once.
boolean JpegDecoder::skipSegment(j_decompress_ptr cinfo)
{
    JpegDecoder& d = of(reinterpret_cast<j_common_ptr>(cinfo));
    if (++d.segments_ > kMaxSegments)
        d.fail([] { return QStringLiteral("The JPEG picture has more than %1 segments").arg(kMaxSegments); });
    const int high = d.nextByte();
    long length = long(high) << 8 | d.nextByte();
    if (length < 2)
        ERREXIT(cinfo, JERR_BAD_LENGTH);
    length -= 2;
    if (d.wantExif_ && cinfo->unread_marker == JPEG_APP0 + 1)
        d.readExif(length);
    if (d.wantExif_ && cinfo->unread_marker == JPEG_APP0 + 2)
        d.readApp2(length);
    if (length > 0)
        (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

// The orientation tag of IFD0 in the first EXIF segment, in either byte order.
int exifOrientation(const uchar* p, qint64 n)
{
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0)
        return 0;
    p += 6;
    n -= 6;
    const bool big = p[0] == 'M' && p[1] == 'M';
    if (!big && !(p[0] == 'I' && p[1] == 'I'))
        return 0;
    const auto u16 = [&](qint64 at) { return big ? p[at] << 8 | p[at + 1] : p[at + 1] << 8 | p[at]; };
    const qint64 high = u16(big ? 4 : 6);
    const qint64 first = high << 16 | u16(big ? 6 : 4);
    if (first + 2 > n)
        return 0;
    const int count = u16(first);
    for (int i = 0; i < count && first + 2 + 12 * (i + 1) <= n; ++i) {
        const qint64 entry = first + 2 + 12 * i;
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const int value = u16(entry + 8);
            return value >= 1 && value <= 8 ? value : 0;
        }
    }
    return 0;
}

void JpegDecoder::readExif(long& length)
{
    const long n = std::min(length, long(exif_.size()));
    for (long i = 0; i < n; ++i)
        exif_[size_t(i)] = uchar(nextByte());
    length -= n;
    if (orientation_ == 1) {
        if (const int found = exifOrientation(exif_.data(), n))
            orientation_ = found;
    }
}

// An ICC_PROFILE segment: its mark, its number and the count, then a piece
// of the profile, kept in the member where a longjmp leaves it to the
// destructor. Other APP2 segments are passed over.
void JpegDecoder::readApp2(long& length)
{
    static constexpr char kIcc[] = "ICC_PROFILE";  // with its NUL
    constexpr long kMark = long(sizeof kIcc);
    if (length < kMark + 2)
        return;
    bool matches = true;
    for (long i = 0; i < kMark; ++i)
        matches = nextByte() == uchar(kIcc[i]) && matches;
    length -= kMark;
    if (!matches)
        return;
    const int number = nextByte();
    const int count = nextByte();
    length -= 2;
    if (profile_.empty())
        profile_.resize(size_t(count));
    const bool fits = number >= 1 && size_t(number) <= profile_.size() && size_t(count) == profile_.size() &&
                      profile_[size_t(number - 1)].empty() && length > 0 &&
                      profileBytes_ + length <= ColourTransform::maxProfileBytes;
    if (!fits) {
        profileBroken_ = true;
        return;
    }
    std::vector<uchar>& piece = profile_[size_t(number - 1)];
    piece.resize(size_t(length));
    profileBytes_ += length;
    for (uchar& byte : piece)
        byte = uchar(nextByte());
    length = 0;
}

QByteArray JpegDecoder::profile() const
{
    QByteArray joined;
    if (profileBroken_)
        return joined;
    joined.reserve(profileBytes_);
    for (const std::vector<uchar>& piece : profile_) {
        if (piece.empty())
            return {};
        joined.append(reinterpret_cast<const char*>(piece.data()), qsizetype(piece.size()));
    }
    return joined;
}

bool JpegDecoder::readHeader(bool exif)
{
    if (!file_)
        return false;
    wantExif_ = exif;
    if (setjmp(jump_))
        return false;
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    cinfo_.client_data = this;
    cinfo_.mem->max_memory_to_use = kMemoryLimit;
    cinfo_.progress = &progress_;
    jpeg_set_marker_processor(&cinfo_, JPEG_COM, skipSegment);
    // APP0 (JFIF) and APP14 (Adobe) tell the colour space: libjpeg reads
    // their first bytes itself.
    for (int n = 1; n < 16; ++n) {
        if (n != 14)
            jpeg_set_marker_processor(&cinfo_, JPEG_APP0 + n, skipSegment);
    }
    jpeg_stdio_src(&cinfo_, file_);
    (void)jpeg_read_header(&cinfo_, TRUE);
    if (cinfo_.progressive_mode)
        checkCoefficients();
    return true;
}

// A progressive decode allocates coefficients for the whole frame before the
// first scan: refused when they are more than the limit, or more than the
// file can fill. Each block's DC takes a Huffman code of one bit at least.
void JpegDecoder::checkCoefficients()
{
    if (coefficientBytes() > kCoefficientLimit)
        fail([this] {
            return QStringLiteral("A progressive %1 x %2 JPEG picture needs more than %3 MB to decode")
                .arg(cinfo_.image_width)
                .arg(cinfo_.image_height)
                .arg(kCoefficientLimit >> 20);
        });
    struct stat status {};
    if (!cinfo_.arith_code && fstat(fileno(file_), &status) == 0 && qint64(status.st_size) * 8 < blocks())
        fail([this] {
            return QStringLiteral("The progressive %1 x %2 JPEG picture is cut short")
                .arg(cinfo_.image_width)
                .arg(cinfo_.image_height);
        });
}

qint64 JpegDecoder::blocks() const
{
    qint64 count = 0;
    for (int i = 0; i < cinfo_.num_components; ++i)
        count += qint64(cinfo_.comp_info[i].width_in_blocks) * cinfo_.comp_info[i].height_in_blocks;
    return count;
}

// The coefficient buffers a progressive decode allocates for the frame.
qint64 JpegDecoder::coefficientBytes() const
{
    qint64 bytes = 0;
    for (int i = 0; i < cinfo_.num_components; ++i) {
        const jpeg_component_info& c = cinfo_.comp_info[i];
        const auto rounded = [](qint64 blocks, qint64 factor) { return (blocks + factor - 1) / factor * factor; };
        bytes += rounded(c.width_in_blocks, c.h_samp_factor) * rounded(c.height_in_blocks, c.v_samp_factor) *
                 qint64(DCTSIZE2 * sizeof(JCOEF));
    }
    return bytes;
}

bool JpegDecoder::start(int eighths, QSize size)
{
    if (setjmp(jump_))
        return false;
    cinfo_.scale_num = unsigned(eighths);
    cinfo_.scale_denom = 8;
    cinfo_.dct_method = JDCT_ISLOW;
    cinfo_.out_color_space = isCmyk() ? JCS_CMYK : JCS_EXT_BGRA;
    (void)jpeg_start_decompress(&cinfo_);
    // A progressive file is read whole here: each scan a step for each block.
    if (cinfo_.progressive_mode)
        addDibWork(quint64(cinfo_.input_scan_number) * quint64(blocks()));
    if (QSize(int(cinfo_.output_width), int(cinfo_.output_height)) != size)
        fail([] { return QStringLiteral("The JPEG picture decoded at another size than asked"); });
    return true;
}

bool JpegDecoder::crop(int left, int width)
{
    if (setjmp(jump_))
        return false;
    auto x = JDIMENSION(left);
    auto w = JDIMENSION(width);
    if (w != cinfo_.output_width)
        jpeg_crop_scanline(&cinfo_, &x, &w);
    offset_ = left - int(x);
    return true;
}

QString cutShort()
{
    return QStringLiteral("The JPEG picture is cut short");
}

bool JpegDecoder::skip(int rows)
{
    if (setjmp(jump_))
        return false;
    if (rows > 0 && jpeg_skip_scanlines(&cinfo_, JDIMENSION(rows)) != JDIMENSION(rows))
        fail(cutShort);
    countRows(rows);
    return true;
}

// libjpeg's work for `rows` output rows, skipped or read: their blocks
// are decoded across the whole frame, whatever the crop.
void JpegDecoder::countRows(int rows) const
{
    addDibWork(quint64(rows) * cinfo_.image_width * cinfo_.image_height / std::max(1u, cinfo_.output_height));
}

const uchar* JpegDecoder::readRow()
{
    row_.resize(size_t(cinfo_.output_width) * 4);
    JSAMPROW rows[1] = {row_.data()};
    if (setjmp(jump_))
        return nullptr;
    if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1)
        fail(cutShort);
    countRows(1);
    if (colour_)
        return inSrgb();
    if (isCmyk())
        cmykToArgb(row_.data());
    return row_.data() + size_t(offset_) * 4;
}

// The row through the picture's profile: CMYK samples, or BGRA words.
const uchar* JpegDecoder::inSrgb()
{
    const int width = int(cinfo_.output_width);
    converted_.resize(size_t(width));
    if (isCmyk())
        colour_->toArgb(row_.data(), converted_.data(), width);
    else
        colour_->argbToArgb(reinterpret_cast<const QRgb*>(row_.data()), converted_.data(), width);
    return reinterpret_cast<const uchar*>(converted_.data() + offset_);
}

// Adobe's inverted CMYK, as Qt's reader takes every CMYK JPEG to be.
void JpegDecoder::cmykToArgb(uchar* row) const
{
    for (JDIMENSION x = 0; x < cinfo_.output_width; ++x, row += 4) {
        const int c = row[0], m = row[1], y = row[2], k = row[3];
        row[0] = uchar(k * y / 255);
        row[1] = uchar(k * m / 255);
        row[2] = uchar(k * c / 255);
        row[3] = 255;
    }
}

// How far a side of `whole` pixels decodes at scale `eighths` / 8.
int scaledSide(int whole, int eighths)
{
    return int((qint64(whole) * eighths + 7) / 8);
}

// Stored pixels as ARGB32 rows, for the scaler.
DibFormat argbRows()
{
    DibFormat format;
    format.header.bitCount = 32;
    format.header.compression = DibBitfields;
    format.masks = {0xFF0000, 0xFF00, 0xFF};
    return format;
}

// The picture's profile to sRGB; none without one, or when it is broken
// or of another colour space, and the picture is drawn as stored, as Qt's
// reader draws it.
std::optional<ColourTransform> colourOf(const JpegDecoder& decoder)
{
    const QByteArray profile = decoder.profile();
    if (profile.isEmpty())
        return std::nullopt;
    // Adobe's encoders, which write the Adobe marker, store CMYK inverted.
    const ColourSamples samples = decoder.isCmyk()
                                      ? (decoder.sawAdobeMarker() ? ColourSamples::InvertedCmyk : ColourSamples::Cmyk)
                                  : decoder.components() == 1 ? ColourSamples::Grey
                                                              : ColourSamples::Argb32;
    auto transform = ColourTransform::fromIcc(profile, samples);
    if (!transform)
        return std::nullopt;
    return std::move(*transform);
}

class JpegImageSource final : public ImageSource {
public:
    explicit JpegImageSource(const QString& path);

    [[nodiscard]] QSize size() const override { return size_; }
    [[nodiscard]] int bitDepth() const override { return depth_; }
    [[nodiscard]] bool mayBeTransparent() const override { return false; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { hint_ = region & QRect(QPoint(0, 0), size_); }

private:
    using RowSink = std::function<void(int y, const uchar* argb)>;
    // Rows and columns `window` of the picture decoded at `eighths` / 8.
    bool decode(int eighths, QRect window, const RowSink& sink);
    // Whether `rect` goes on from where the stream of bands stands, or can
    // start one: the same columns, at or below its next row, upright.
    [[nodiscard]] bool streams(QRect rect) const;
    // `rect` from the decoder kept from band to band, straight into `image`.
    bool streamInto(QRect rect, QImage& image);
    bool endStream();
    // The stored `part` of the stored picture as scaled to `scaled`.
    QImage decodeScaled(QSize scaled, QRect part);
    QImage allocate(QSize size);
    QImage fail(const QString& why)
    {
        error_ = why;
        return {};
    }

    FilePointer file_;  // open from the first look to the last decode
    QSize stored_;
    QSize size_;
    int depth_ = 0;
    bool cmyk_ = false;
    std::optional<ColourTransform> colour_;  // none: sRGB as stored
    Orientation orientation_{QImageIOHandler::TransformationNone};
    bool upright_ = true;  // shown as stored
    QString error_;
    QRect hint_;
    QImage region_;  // decoded for readRectInto, in display orientation
    QRect regionRect_;
    // Bands read top down by one decoder, so that neither a region is kept
    // nor the rows above a band decoded again. Once a read does not go on
    // from it, the region is decoded instead.
    std::unique_ptr<JpegDecoder> stream_;
    QRect streamColumns_;
    int streamRow_ = 0;  // the next row the stream gives
    bool streamed_ = false;
    const DibFormat rows_ = argbRows();
    const DibPixelConverter pixels_{rows_};
};

JpegImageSource::JpegImageSource(const QString& path) : file_(openFile(path))
{
    JpegDecoder decoder(file_.get());
    if (!decoder.readHeader(true)) {
        error_ = decoder.reason();
        return;
    }
    stored_ = decoder.size();
    orientation_ = Orientation(exifTransformations(decoder.orientation()));
    upright_ = exifTransformations(decoder.orientation()) == QImageIOHandler::TransformationNone;
    size_ = orientation_.swapped(stored_);
    depth_ = decoder.components() == 1 ? 8 : 24;
    cmyk_ = decoder.isCmyk();
    colour_ = colourOf(decoder);
}

QImage JpegImageSource::allocate(QSize size)
{
    if (qint64(size.width()) * size.height() * 4 > kImageLimit)
        return fail(QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kImageLimit >> 20));
    QImage image(size, imageFormat);
    if (image.isNull())
        return fail(QStringLiteral("Out of memory for a %1 x %2 picture").arg(size.width()).arg(size.height()));
    return image;
}

bool JpegImageSource::decode(int eighths, QRect window, const RowSink& sink)
{
    // The stream reads the same file.
    stream_.reset();
    JpegDecoder decoder(file_.get());
    decoder.setColour(colour_ ? &*colour_ : nullptr);
    const QSize decoded(scaledSide(stored_.width(), eighths), scaledSide(stored_.height(), eighths));
    bool ok = decoder.readHeader(false) && decoder.start(eighths, decoded) &&
              decoder.crop(window.left(), window.width()) && decoder.skip(window.top());
    for (int y = window.top(); ok && y <= window.bottom(); ++y) {
        const uchar* row = decoder.readRow();
        ok = row != nullptr;
        if (ok)
            sink(y, row);
    }
    if (!ok)
        error_ = decoder.reason();
    return ok;
}

QImage JpegImageSource::decodeScaled(QSize scaled, QRect part)
{
    // CMYK converts per pixel, not linearly: it is averaged after converting.
    // A profile's curves bend less: the DCT averages at most 2 x 2 before.
    int eighths = cmyk_ ? 8 : 1;
    const QSize least = colour_ ? scaled * 2 : scaled;
    while (eighths < 8 && (scaledSide(stored_.width(), eighths) < least.width() ||
                           scaledSide(stored_.height(), eighths) < least.height()))
        ++eighths;
    const QSize decoded(scaledSide(stored_.width(), eighths), scaledSide(stored_.height(), eighths));
    QImage image = allocate(part.size());
    if (image.isNull())
        return {};
    if (decoded == scaled) {
        const auto copy = [&](int y, const uchar* argb) {
            std::memcpy(image.scanLine(y - part.top()), argb, size_t(part.width()) * 4);
        };
        return decode(eighths, part, copy) ? image : QImage();
    }
    image.fill(Qt::transparent);
    DibScaler scaler(decoded, scaled, part, image, pixels_, true);
    const auto sum = [&](int y, const uchar* argb) { scaler.row(y, DibRow{argb}); };
    if (!decode(eighths, scaler.sourceWindow(), sum))
        return {};
    scaler.finish();
    return image;
}

QImage JpegImageSource::readScaledPart(QSize scaled, QRect part)
{
    if (scaled.isEmpty())
        return fail(QStringLiteral("Cannot scale to an empty size"));
    if (qMax(scaled.width(), scaled.height()) > JPEG_MAX_DIMENSION * 8)
        return fail(QStringLiteral("Cannot scale to %1 x %2").arg(scaled.width()).arg(scaled.height()));
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    if (clipped.isEmpty())
        return fail(QStringLiteral("The part lies outside the scaled picture"));
    const QSize storedScaled = orientation_.swapped(scaled);
    QImage image = decodeScaled(storedScaled, orientation_.storedRect(clipped, storedScaled));
    if (image.isNull())
        return {};
    error_.clear();
    return orientation_.shown(std::move(image));
}

bool JpegImageSource::streams(QRect rect) const
{
    if (!upright_ || (!region_.isNull() && regionRect_.contains(rect)))
        return false;
    if (!stream_)
        return !streamed_;
    return rect.left() == streamColumns_.left() && rect.width() == streamColumns_.width() && rect.top() >= streamRow_;
}

bool JpegImageSource::endStream()
{
    error_ = stream_->reason();
    stream_.reset();
    return false;
}

bool JpegImageSource::streamInto(QRect rect, QImage& image)
{
    if (!stream_) {
        streamed_ = true;
        stream_ = std::make_unique<JpegDecoder>(file_.get());
        stream_->setColour(colour_ ? &*colour_ : nullptr);
        streamColumns_ = rect;
        streamRow_ = 0;
        if (!stream_->readHeader(false) || !stream_->start(8, stored_) || !stream_->crop(rect.left(), rect.width()))
            return endStream();
    }
    if (!stream_->skip(rect.top() - streamRow_))
        return endStream();
    streamRow_ = rect.top();
    if (image.size() != rect.size() || image.format() != imageFormat)
        image = allocate(rect.size());
    if (image.isNull())
        return false;
    for (int y = 0; y < rect.height(); ++y, ++streamRow_) {
        const uchar* row = stream_->readRow();
        if (!row)
            return endStream();
        std::memcpy(image.scanLine(y), row, size_t(rect.width()) * 4);
    }
    // Its last row read, the decoder lets go of its buffers.
    if (streamRow_ >= stored_.height() || (hint_.contains(rect) && streamRow_ > hint_.bottom()))
        stream_.reset();
    error_.clear();
    return true;
}

bool JpegImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size_);
    if (clipped.isEmpty()) {
        (void)fail(QStringLiteral("The rectangle lies outside the picture"));
        return false;
    }
    if (streams(clipped))
        return streamInto(clipped, image);
    stream_.reset();
    if (region_.isNull() || !regionRect_.contains(clipped)) {
        // The part about to be read in bands, decoded once: a band's own
        // decode would pass over every row above it again.
        const bool keepsHint = hint_.contains(clipped) && qint64(hint_.width()) * hint_.height() * 4 <= kKeptBytes;
        const QRect wanted = keepsHint ? hint_ : clipped;
        region_ = QImage();
        QImage decoded = decodeScaled(stored_, orientation_.storedRect(wanted, stored_));
        if (decoded.isNull())
            return false;
        region_ = orientation_.shown(std::move(decoded));
        regionRect_ = wanted;
    }
    error_.clear();
    copyInto(region_, clipped.translated(-regionRect_.topLeft()), image);
    return true;
}

bool looksLikeJpeg(QByteArrayView head)
{
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

OpenedImage openJpeg(const QString& path)
{
    auto source = std::make_unique<JpegImageSource>(path);
    if (!source->size().isValid())
        return Unexpected(source->errorString());
    return OpenedImage(std::move(source));
}

}  // namespace

ImageFormatKind jpegImageKind()
{
    return {[](const QString&, QByteArrayView head) { return looksLikeJpeg(head); }, openJpeg, true, "JPG JPEG JPE",
            "image/jpeg"};
}
