// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "jxlseeds.h"

#include "platform/handle.h"
#include "tests/platform/image/independentdecode.h"

#include <QDir>
#include <QFile>

#include <jxl/encode.h>

#include <vector>

namespace {

using Encoder = UniqueHandle<PointerTraits<JxlEncoder, JxlEncoderDestroy>>;

// What one file is to be like. The table in writeJxlSeeds fills this by position, so a new field
// belongs at the end, with a default that leaves the existing rows as they are.
struct Seed {
    const char* name;
    bool lossless = true;
    bool alpha = false;
    bool deep = false;  // 16 bits a sample
    bool grey = false;
    // Numbered as in EXIF: 1 is upright, 6 needs a quarter turn clockwise to show.
    int orientation = 1;
    int frames = 1;
    bool container = false;
};

// The graded picture's samples for `seed`, interleaved as libjxl takes them;
// each frame a little darker, so that the first one shows.
std::vector<quint16> samples(const Seed& seed, QSize size, int frame)
{
    const QImage picture = gradedPicture(size, seed.alpha);
    std::vector<quint16> out;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // The shift halves the value with each frame. For 16 bits, 257 repeats the byte in
            // both halves and x then makes the low one differ: 100 at x = 5 gives 25705, bytes 100
            // and 105, which cutting to 8 bits would lose.
            const auto sample = [&](int v) { return quint16(seed.deep ? (v >> frame) * 257 + x : v >> frame); };
            if (seed.grey) {
                out.push_back(sample(qGray(p)));
            } else {
                out.push_back(sample(qRed(p)));
                out.push_back(sample(qGreen(p)));
                out.push_back(sample(qBlue(p)));
            }
            // Alpha comes last in each pixel and is not shifted, so later frames get darker but no
            // more transparent.
            if (seed.alpha)
                out.push_back(seed.deep ? quint16(qAlpha(p) * 257) : quint16(qAlpha(p)));
        }
    }
    return out;
}

bool setUp(JxlEncoder* encoder, const Seed& seed, QSize size)
{
    JxlBasicInfo info;
    // Fills in the library's defaults, so only what the seed decides is set below.
    JxlEncoderInitBasicInfo(&info);
    info.xsize = quint32(size.width());
    info.ysize = quint32(size.height());
    info.bits_per_sample = seed.deep ? 16 : 8;
    info.num_color_channels = seed.grey ? 1 : 3;
    // libjxl counts alpha as an extra channel, not a colour, and wants its depth stated as well.
    info.num_extra_channels = seed.alpha ? 1 : 0;
    info.alpha_bits = seed.alpha ? info.bits_per_sample : 0;
    // Lossless coding needs the original profile kept; without this flag libjxl may convert the
    // colours to its own space, which loses exact values.
    info.uses_original_profile = seed.lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = JxlOrientation(seed.orientation);
    info.have_animation = seed.frames > 1 ? JXL_TRUE : JXL_FALSE;
    // Ten ticks a second, so a frame lasting one tick shows for 100 ms.
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, seed.grey ? JXL_TRUE : JXL_FALSE);
    // The order matters: libjxl takes the colour encoding only once the basic info is set. The
    // first failure skips the rest.
    return JxlEncoderUseContainer(encoder, seed.container ? JXL_TRUE : JXL_FALSE) == JXL_ENC_SUCCESS &&
           JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS &&
           JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS;
}

// Returns the whole file, or nothing if a checked step fails, which the caller treats as fatal.
QByteArray encode(const Seed& seed)
{
    const QSize size(37, 21);
    const Encoder encoder(JxlEncoderCreate(nullptr));
    if (!encoder || !setUp(encoder.get(), seed, size))
        return {};
    // The settings belong to the encoder and go with it, so they are not freed here.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, seed.lossless ? JXL_TRUE : JXL_FALSE);
    if (!seed.lossless)
        JxlEncoderSetFrameDistance(settings, 1.5f);
    JxlFrameHeader header;
    JxlEncoderInitFrameHeader(&header);
    header.duration = 1;
    if (seed.frames > 1)
        JxlEncoderSetFrameHeader(settings, &header);
    // Counts the channels that samples() puts in each pixel, from 1 for grey to 4 for RGBA; the
    // two must agree.
    const JxlPixelFormat format{quint32((seed.grey ? 1 : 3) + (seed.alpha ? 1 : 0)), JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN,
                                0};
    for (int frame = 0; frame < seed.frames; ++frame) {
        const std::vector<quint16> pixels = samples(seed, size, frame);
        std::vector<quint16> converted(pixels);
        // libjxl takes 16-bit input as full range whatever depth the file has. An 8-bit 200 must
        // go in as 51400 to stay 200 of 255; unscaled it would be almost black.
        if (!seed.deep) {
            // 8-bit samples go in as 16-bit ones of the same value.
            for (quint16& v : converted)
                v = quint16(v * 257);
        }
        // The size is in bytes, two for each sample.
        if (JxlEncoderAddImageFrame(settings, &format, converted.data(), converted.size() * 2) != JXL_ENC_SUCCESS)
            return {};
    }
    // Marks the last frame as last. Without it the encoder would go on waiting for input and the
    // output below could not be finished.
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(4096, '\0');
    auto* next = reinterpret_cast<uint8_t*>(out.data());
    size_t left = size_t(out.size());
    JxlEncoderStatus status;
    while ((status = JxlEncoderProcessOutput(encoder.get(), &next, &left)) == JXL_ENC_NEED_MORE_OUTPUT) {
        // The count is taken before resizing, which may move the buffer and leave `next` pointing
        // into the old one. With 4096 bytes full, the buffer grows to 8192 and writing goes on at
        // 4096.
        const qsizetype used = next - reinterpret_cast<uint8_t*>(out.data());
        out.resize(out.size() * 2);
        next = reinterpret_cast<uint8_t*>(out.data()) + used;
        left = size_t(out.size() - used);
    }
    if (status != JXL_ENC_SUCCESS)
        return {};
    // Cuts off the part of the buffer the encoder did not fill.
    out.resize(next - reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

}  // namespace

void writeJxlSeeds(const QString& directory)
{
    const QDir dir(directory);
    // Values go by position, so a row must spell out the defaults before the field it changes: the
    // animated one gives orientation 1 to reach its 2 frames.
    const Seed seeds[] = {
        {"lossless.jxl"},
        {"alpha.jxl", true, true},
        {"lossy.jxl", false},
        {"lossyalpha.jxl", false, true},
        {"deep.jxl", true, true, true},
        {"grey.jxl", true, false, false, true},
        {"turned.jxl", true, false, false, false, 6},
        {"animated.jxl", true, false, false, false, 1, 2},
        {"container.jxl", true, false, false, false, 1, 1, true},
    };
    for (const Seed& seed : seeds) {
        const QByteArray bytes = encode(seed);
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}
