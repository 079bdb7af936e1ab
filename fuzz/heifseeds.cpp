// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Encoded through libheif's own encoder (x265), which every libheif that
// decodes HEIC comes with, so no tool beyond the build is needed.

#include "heifseeds.h"

#include <QDir>

#include <libheif/heif.h>

#include <memory>

namespace {

// Makes three small HEIC files by encoding one 13 x 7 test picture through libheif at different
// depths, with or without its alpha. Each file gets a context, an encoder and a picture of its
// own, so nothing carries over from one to the next. The steps run in a fixed order: fill the
// pixels, encode them into the context, then write the context out. Every status libheif returns
// is checked, and a failure ends the program with a message naming the step.
void check(const heif_error& error, const char* step)
{
    if (error.code != heif_error_Ok)
        qFatal("cannot %s a HEIC seed: %s", step, error.message);
}

// Interleaved RGBA of 13 x 7 pixels that differ, at `bits` a sample.
heif_image* pictureOf(int bits)
{
    constexpr int kWidth = 13;
    constexpr int kHeight = 7;
    const bool deep = bits > 8;
    heif_image* image = nullptr;
    check(heif_image_create(kWidth, kHeight, heif_colorspace_RGB,
                            deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA, &image),
          "make");
    check(heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, bits), "fill");
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // The largest sample value, 255 at 8 bits and 1023 at 10. The colours below are worked out for
    // 255 and scaled to it: 20 * 12 = 240 becomes 240 * 1023 / 255 = 962.
    const int top = (1 << bits) - 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int samples[4] = {20 * x * top / 255, 30 * y * top / 255, 7 * (x + y) * top / 255,
                                    (255 - 30 * y) * top / 255};
            for (int c = 0; c < 4; ++c) {
                // Rows are found by the stride libheif reports, which may be wider than the
                // pixels.
                uint8_t* at = pixels + y * stride + (x * 4 + c) * (deep ? 2 : 1);
                // Low byte first, as the _LE layout wants: 962 is stored as C2 03.
                at[0] = uint8_t(samples[c]);
                if (deep)
                    at[1] = uint8_t(samples[c] >> 8);
            }
        }
    }
    // The caller owns the picture and must release it.
    return image;
}

void writeHeic(const QString& path, int bits, bool alpha)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder), "find the encoder of");
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> owned(encoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder, 80), "set the quality of");
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(pictureOf(bits), heif_image_release);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The picture has an alpha channel in every case; this alone decides whether the file keeps
    // it.
    options->save_alpha_channel = alpha;
    // The last nullptr declines a handle to the encoded image, which would otherwise need
    // releasing.
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder, options, nullptr);
    heif_encoding_options_free(options);
    check(encoded, "encode");
    check(heif_context_write_to_file(context.get(), qPrintable(path)), "write");
}

}  // namespace

void writeHeifSeeds(const QString& directory)
{
    const QDir dir(directory);
    writeHeic(dir.filePath(QStringLiteral("opaque.heic")), 8, false);
    writeHeic(dir.filePath(QStringLiteral("alpha.heic")), 8, true);
    writeHeic(dir.filePath(QStringLiteral("ten.heic")), 10, true);
}
