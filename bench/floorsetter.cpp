// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The least a wallpaper setter can do for a picture that is not a bitmap: the
// format's own C library decodes only the part of the picture that is on the
// screen, and plain Xlib sends it to a new root pixmap in 512 KB bands, as
// Kelvo's X root backend does. It links neither Qt nor Kelvo, so its time is
// what the library and the X server cost, and nothing else.
//
//   floorsetter set FILE X Y
//       sets FILE with its top-left corner at X, Y over a black root.
//   floorsetter preview FILE WIDTH HEIGHT PX PY PW PH
//       decodes FILE as if scaled to WIDTH x HEIGHT, only the PW x PH part at
//       PX, PY of it, averaging the source pixels into each output pixel as
//       the rows arrive; prints the decode's milliseconds and the kilobytes
//       its peak memory rose by.
//   floorsetter --help
//       prints how it is used: what loading the program and its libraries
//       costs.

// jpeglib.h needs FILE declared before it.
#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// One row of the part asked for, as 0xFFRRGGBB pixels (B, G, R, X in memory),
// top to bottom; false stops the decode.
using RowSink = std::function<bool(const uint32_t* row)>;

// A picture's size from its header, then the rows of one part of it.
class Reader {
public:
    virtual ~Reader() = default;
    int width = 0;
    int height = 0;
    virtual bool readRows(Rect part, const RowSink& sink) = 0;
};

void fail(const char* what)
{
    std::fprintf(stderr, "floorsetter: %s\n", what);
}

// libpng: rows above the part are decoded and dropped, decoding stops after
// its last row.
class PngReader final : public Reader {
public:
    ~PngReader() override
    {
        png_destroy_read_struct(&png_, &info_, nullptr);
        if (file_)
            std::fclose(file_);
    }

    bool open(const char* path)
    {
        file_ = std::fopen(path, "rb");
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!file_ || !info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_init_io(png_, file_);
        png_read_info(png_, info_);
        width = int(png_get_image_width(png_, info_));
        height = int(png_get_image_height(png_, info_));
        if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE) {
            fail("an interlaced PNG is not read in rows");
            return false;
        }
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_bgr(png_);
        png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        return true;
    }

    bool readRows(Rect part, const RowSink& sink) override
    {
        std::vector<uint32_t> row(static_cast<size_t>(width));
        if (setjmp(png_jmpbuf(png_)))
            return false;
        for (int y = 0; y < part.y + part.h; ++y) {
            png_read_row(png_, reinterpret_cast<png_bytep>(row.data()), nullptr);
            if (y >= part.y && !sink(row.data() + part.x))
                return false;
        }
        return true;
    }

private:
    FILE* file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg-turbo: the columns cropped to the iMCU boundary around the part,
// the rows above it skipped, decoding stopped after its last row.
class JpegReader final : public Reader {
public:
    ~JpegReader() override
    {
        jpeg_destroy_decompress(&info_);
        if (file_)
            std::fclose(file_);
    }

    bool open(const char* path)
    {
        info_.err = jpeg_std_error(&error_.manager);
        error_.manager.error_exit = jpegFailed;
        jpeg_create_decompress(&info_);
        file_ = std::fopen(path, "rb");
        if (!file_)
            return false;
        if (setjmp(error_.jump))
            return false;
        jpeg_stdio_src(&info_, file_);
        jpeg_read_header(&info_, TRUE);
        info_.out_color_space = JCS_EXT_BGRX;
        width = int(info_.image_width);
        height = int(info_.image_height);
        return true;
    }

    bool readRows(Rect part, const RowSink& sink) override
    {
        if (setjmp(error_.jump))
            return false;
        jpeg_start_decompress(&info_);
        JDIMENSION left = JDIMENSION(part.x);
        JDIMENSION columns = JDIMENSION(part.w);
        if (part.w < width)
            jpeg_crop_scanline(&info_, &left, &columns);
        if (part.y > 0 && jpeg_skip_scanlines(&info_, JDIMENSION(part.y)) != JDIMENSION(part.y))
            return false;
        std::vector<uint32_t> row(columns);
        JSAMPROW rows[] = {reinterpret_cast<JSAMPROW>(row.data())};
        for (int y = 0; y < part.h; ++y) {
            if (jpeg_read_scanlines(&info_, rows, 1) != 1 || !sink(row.data() + (part.x - int(left))))
                return false;
        }
        jpeg_abort_decompress(&info_);
        return true;
    }

private:
    FILE* file_ = nullptr;
    jpeg_decompress_struct info_{};
    JpegError error_{};
};

// libwebp's own cropping, whose left and top it moves down to even values:
// the even-aligned rectangle is asked for and the extra column and row dropped.
class WebpReader final : public Reader {
public:
    bool open(const char* path)
    {
        FILE* file = std::fopen(path, "rb");
        if (!file)
            return false;
        std::fseek(file, 0, SEEK_END);
        data_.resize(size_t(std::max(0L, std::ftell(file))));
        std::fseek(file, 0, SEEK_SET);
        const bool read = std::fread(data_.data(), 1, data_.size(), file) == data_.size();
        std::fclose(file);
        if (!read || !WebPInitDecoderConfig(&config_) ||
            WebPGetFeatures(data_.data(), data_.size(), &config_.input) != VP8_STATUS_OK)
            return false;
        width = config_.input.width;
        height = config_.input.height;
        return true;
    }

    bool readRows(Rect part, const RowSink& sink) override
    {
        const int left = part.x & ~1;
        const int top = part.y & ~1;
        config_.options.use_cropping = 1;
        config_.options.crop_left = left;
        config_.options.crop_top = top;
        config_.options.crop_width = part.w + part.x - left;
        config_.options.crop_height = part.h + part.y - top;
        config_.output.colorspace = MODE_BGRA;
        if (WebPDecode(data_.data(), data_.size(), &config_) != VP8_STATUS_OK)
            return false;
        const WebPRGBABuffer& out = config_.output.u.RGBA;
        bool ok = true;
        for (int y = 0; y < part.h && ok; ++y) {
            const uint8_t* line = out.rgba + size_t(part.y - top + y) * size_t(out.stride);
            ok = sink(reinterpret_cast<const uint32_t*>(line) + (part.x - left));
        }
        WebPFreeDecBuffer(&config_.output);
        return ok;
    }

private:
    std::vector<uint8_t> data_;
    WebPDecoderConfig config_{};
};

// libtiff, a strip or a tile at a time, only those under the part; 8-bit
// contiguous RGB or RGBA, as the benchmark's pictures are.
class TiffReader final : public Reader {
public:
    ~TiffReader() override
    {
        if (tiff_)
            TIFFClose(tiff_);
    }

    bool open(const char* path)
    {
        tiff_ = TIFFOpen(path, "rm");
        if (!tiff_)
            return false;
        uint32_t w = 0;
        uint32_t h = 0;
        uint16_t bits = 0;
        uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
        width = int(w);
        height = int(h);
        if (bits != 8 || planar != PLANARCONFIG_CONTIG || samples_ < 3) {
            fail("only 8-bit contiguous RGB(A) TIFFs are read");
            return false;
        }
        return true;
    }

    bool readRows(Rect part, const RowSink& sink) override
    {
        return TIFFIsTiled(tiff_) ? readTiles(part, sink) : readStrips(part, sink);
    }

private:
    void convert(const uint8_t* from, uint32_t* to, int count) const
    {
        for (int i = 0; i < count; ++i, from += samples_)
            to[i] = 0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
    }

    bool readStrips(Rect part, const RowSink& sink)
    {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::min<uint32_t>(rowsPerStrip, uint32_t(height));
        std::vector<uint8_t> strip(size_t(TIFFStripSize(tiff_)));
        std::vector<uint32_t> row(size_t(part.w));
        const size_t stride = size_t(width) * samples_;
        for (int y = part.y; y < part.y + part.h;) {
            const uint32_t index = uint32_t(y) / rowsPerStrip;
            if (TIFFReadEncodedStrip(tiff_, index, strip.data(), tmsize_t(strip.size())) < 0)
                return false;
            const int end = std::min(part.y + part.h, int((index + 1) * rowsPerStrip));
            for (; y < end; ++y) {
                convert(strip.data() + size_t(y - int(index * rowsPerStrip)) * stride + size_t(part.x) * samples_,
                        row.data(), part.w);
                if (!sink(row.data()))
                    return false;
            }
        }
        return true;
    }

    bool readTiles(Rect part, const RowSink& sink)
    {
        uint32_t tw = 0;
        uint32_t th = 0;
        TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &th);
        std::vector<uint8_t> tile(size_t(TIFFTileSize(tiff_)));
        // One band of tiles at the part's width, then its rows.
        std::vector<uint32_t> band(size_t(part.w) * th);
        const int firstColumn = part.x / int(tw) * int(tw);
        for (int top = part.y / int(th) * int(th); top < part.y + part.h; top += int(th)) {
            for (int left = firstColumn; left < part.x + part.w; left += int(tw)) {
                if (TIFFReadEncodedTile(tiff_, TIFFComputeTile(tiff_, uint32_t(left), uint32_t(top), 0, 0), tile.data(),
                                        tmsize_t(tile.size())) < 0)
                    return false;
                const int from = std::max(left, part.x);
                const int to = std::min(left + int(tw), part.x + part.w);
                for (uint32_t r = 0; r < th; ++r)
                    convert(tile.data() + (size_t(r) * tw + size_t(from - left)) * samples_,
                            band.data() + size_t(r) * size_t(part.w) + size_t(from - part.x), to - from);
            }
            const int first = std::max(top, part.y);
            const int end = std::min(top + int(th), part.y + part.h);
            for (int y = first; y < end; ++y)
                if (!sink(band.data() + size_t(y - top) * size_t(part.w)))
                    return false;
        }
        return true;
    }

    TIFF* tiff_ = nullptr;
    uint16_t samples_ = 3;
};

template <typename Kind> std::unique_ptr<Reader> opened(const char* path)
{
    auto reader = std::make_unique<Kind>();
    if (!reader->open(path))
        return nullptr;
    return reader;
}

// The format by its first bytes.
std::unique_ptr<Reader> openReader(const char* path)
{
    unsigned char magic[12] = {};
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    if (got >= 8 && png_sig_cmp(magic, 0, 8) == 0)
        return opened<PngReader>(path);
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        return opened<JpegReader>(path);
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0)
        return opened<WebpReader>(path);
    if (got >= 4 && (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0))
        return opened<TiffReader>(path);
    fail("not a PNG, JPEG, WebP or TIFF");
    return nullptr;
}

Rect intersected(Rect a, Rect b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w);
    const int bottom = std::min(a.y + a.h, b.y + b.h);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The pixmap that the last setter left in _XROOTPMAP_ID, or None.
Pixmap previousPixmap(Display* display, Window root)
{
    const Atom atom = XInternAtom(display, "_XROOTPMAP_ID", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (atom == None || XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                                           &data) != Success)
        return None;
    Pixmap pixmap = None;
    if (data && type == XA_PIXMAP && format == 32 && count == 1)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    return pixmap;
}

constexpr size_t BandBytes = 512 * 1024;

// The part of the picture on screen, sent band by band into a pixmap the
// server has filled with the desktop colour, then made the root's background.
int setRoot(Reader& reader, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fail("no X display");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    const unsigned w = unsigned(attributes.width);
    const unsigned h = unsigned(attributes.height);
    const Pixmap pixmap = XCreatePixmap(display, root, w, h, unsigned(attributes.depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, w, h);
    const Rect shown = intersected({x, y, reader.width, reader.height}, {0, 0, int(w), int(h)});
    bool ok = true;
    if (shown.w > 0 && shown.h > 0) {
        const int bandRows = std::max(1, int(BandBytes / (size_t(shown.w) * 4)));
        std::vector<uint32_t> band(size_t(shown.w) * size_t(bandRows));
        XImage* image =
            XCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                         reinterpret_cast<char*>(band.data()), unsigned(shown.w), unsigned(bandRows), 32, shown.w * 4);
        int filled = 0;
        int sent = 0;
        const auto flush = [&] {
            XPutImage(display, pixmap, gc, image, 0, 0, shown.x, shown.y + sent, unsigned(shown.w), unsigned(filled));
            sent += filled;
            filled = 0;
        };
        ok = reader.readRows({shown.x - x, shown.y - y, shown.w, shown.h}, [&](const uint32_t* row) {
            std::memcpy(band.data() + size_t(filled) * size_t(shown.w), row, size_t(shown.w) * 4);
            if (++filled == bandRows)
                flush();
            return true;
        });
        if (ok && filled > 0)
            flush();
        image->data = nullptr;
        XDestroyImage(image);
    }
    XFreeGC(display, gc);
    if (!ok) {
        fail("the picture could not be decoded");
        XCloseDisplay(display);
        return 1;
    }
    const Pixmap previous = previousPixmap(display, root);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(display, root, XInternAtom(display, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    if (previous != None)
        XKillClient(display, previous);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
    return 0;
}

// Each output pixel of the part is the mean of the source pixels whose
// columns and rows fall in it (boundaries rounded down to whole pixels).
class AreaAverage {
public:
    AreaAverage(const Reader& reader, int scaledWidth, int scaledHeight, Rect part)
        : part_(part), sums_(size_t(part.w) * 3), out_(size_t(part.w) * size_t(part.h))
    {
        for (int i = 0; i <= part.w; ++i)
            columnEdges_.push_back(int(int64_t(part.x + i) * reader.width / scaledWidth));
        for (int i = 0; i <= part.h; ++i)
            rowEdges_.push_back(int(int64_t(part.y + i) * reader.height / scaledHeight));
    }

    // The source rectangle the part is made from.
    [[nodiscard]] Rect source() const
    {
        return {columnEdges_.front(), rowEdges_.front(), columnEdges_.back() - columnEdges_.front(),
                rowEdges_.back() - rowEdges_.front()};
    }

    void add(const uint32_t* row)
    {
        const int first = columnEdges_.front();
        for (int i = 0; i < part_.w; ++i) {
            uint32_t* sum = &sums_[size_t(i) * 3];
            for (int c = columnEdges_[size_t(i)];
                 c < std::max(columnEdges_[size_t(i) + 1], columnEdges_[size_t(i)] + 1); ++c) {
                const uint32_t p = row[c - first];
                sum[0] += p >> 16 & 0xFF;
                sum[1] += p >> 8 & 0xFF;
                sum[2] += p & 0xFF;
            }
        }
        const int sourceRow = rowEdges_.front() + rowsSeen_++;
        if (sourceRow + 1 >= rowEdges_[size_t(outRow_) + 1])
            emitRow();
    }

    [[nodiscard]] int rowsDone() const { return outRow_; }

private:
    void emitRow()
    {
        const uint32_t rows = uint32_t(std::max(1, rowEdges_[size_t(outRow_) + 1] - rowEdges_[size_t(outRow_)]));
        for (int i = 0; i < part_.w; ++i) {
            const uint32_t count = rows * uint32_t(std::max(1, columnEdges_[size_t(i) + 1] - columnEdges_[size_t(i)]));
            uint32_t* sum = &sums_[size_t(i) * 3];
            out_[size_t(outRow_) * size_t(part_.w) + size_t(i)] =
                0xFF000000u | (sum[0] / count) << 16 | (sum[1] / count) << 8 | sum[2] / count;
            sum[0] = sum[1] = sum[2] = 0;
        }
        ++outRow_;
    }

    Rect part_;
    std::vector<int> columnEdges_;
    std::vector<int> rowEdges_;
    std::vector<uint32_t> sums_;
    std::vector<uint32_t> out_;
    int rowsSeen_ = 0;
    int outRow_ = 0;
};

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// VmRSS or VmHWM of this process, in kilobytes.
long statusKb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kb = std::atol(line + length + 1);
    std::fclose(status);
    return kb;
}

int preview(const char* path, int scaledWidth, int scaledHeight, Rect part)
{
    const long idleKb = statusKb("VmRSS");
    const double start = nowMs();
    const std::unique_ptr<Reader> reader = openReader(path);
    if (!reader || scaledWidth <= 0 || scaledHeight <= 0 ||
        intersected(part, {0, 0, scaledWidth, scaledHeight}).w != part.w ||
        intersected(part, {0, 0, scaledWidth, scaledHeight}).h != part.h) {
        fail("cannot read the picture, or the part lies outside it");
        return 1;
    }
    AreaAverage scaler(*reader, scaledWidth, scaledHeight, part);
    const Rect source = scaler.source();
    const bool ok = reader->readRows(source, [&](const uint32_t* row) {
        scaler.add(row);
        return true;
    });
    const double ms = nowMs() - start;
    if (!ok || scaler.rowsDone() != part.h) {
        fail("the picture could not be decoded");
        return 1;
    }
    std::printf("%.3f %ld\n", ms, statusKb("VmHWM") - idleKb);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "set" && argc == 5) {
        const std::unique_ptr<Reader> reader = openReader(argv[2]);
        return reader ? setRoot(*reader, std::atoi(argv[3]), std::atoi(argv[4])) : 1;
    }
    if (mode == "preview" && argc == 9)
        return preview(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                       {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])});
    std::fprintf(mode == "--help" ? stdout : stderr,
                 "usage: %s set FILE X Y\n       %s preview FILE WIDTH HEIGHT PX PY PW PH\n", argv[0], argv[0]);
    return mode == "--help" ? 0 : 2;
}
