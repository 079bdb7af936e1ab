// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SVG through Qt SVG, once svgcheck.h has found that the document names
// nothing outside itself. It is drawn at the size it gives, and only the
// part asked for: the painter's transform puts that part on the image.

#include "platform/image/imageformats.h"
#include "platform/image/scaledpart.h"
#include "platform/image/svgcheck.h"
#include "platform/interruption.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// A larger document is not read: Qt SVG holds a node for every element and
// copies of its attributes, some times the document's own size.
constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;
// No part is drawn larger than this, as on the Qt path.
constexpr qint64 kDecodeLimitBytes = qint64(256) * 1024 * 1024;

class SvgImageSource final : public ImageSource {
public:
    SvgImageSource(std::unique_ptr<QSvgRenderer> renderer, const SvgLayout& layout)
        : renderer_(std::move(renderer)), layout_(layout)
    {
    }

    [[nodiscard]] QSize size() const override { return layout_.size; }
    // Drawn as ARGB, like a 32-bit picture with alpha.
    [[nodiscard]] int bitDepth() const override { return 32; }
    // Where the document draws nothing the picture is clear.
    [[nodiscard]] bool mayBeTransparent() const override { return true; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;

private:
    // `image` made (or kept) at `size`, or false with the reason.
    bool makeImage(QSize size, QImage& image);
    // `into`, cleared, shows the picture drawn at `scaled` with its top left
    // corner at `from`.
    void draw(QImage& into, QPoint from, QSize scaled);
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    std::unique_ptr<QSvgRenderer> renderer_;
    SvgLayout layout_;
    QString error_;
};

bool SvgImageSource::makeImage(QSize size, QImage& image)
{
    // Each band is one drawing, bounded by the document check; the session's
    // end is heard between them.
    if (decodeInterrupted())
        return fail(decodeInterruptedReason());
    if (qint64(size.width()) * size.height() * 4 > kDecodeLimitBytes)
        return fail(QStringLiteral("A %1 x %2 part is too large to draw (the limit is %3 MB)")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kDecodeLimitBytes / (1024 * 1024)));
    if (image.size() != size || image.format() != imageFormat)
        image = QImage(size, imageFormat);
    if (image.isNull())
        return fail(QStringLiteral("Not enough memory for a %1 x %2 picture").arg(size.width()).arg(size.height()));
    return true;
}

void SvgImageSource::draw(QImage& into, QPoint from, QSize scaled)
{
    into.fill(Qt::transparent);
    QPainter painter(&into);
    painter.translate(-from);
    painter.scale(double(scaled.width()) / layout_.size.width(), double(scaled.height()) / layout_.size.height());
    renderer_->setViewBox(layout_.viewBox);
    renderer_->render(&painter, layout_.drawnInto);
    error_.clear();
}

QImage SvgImageSource::readScaledPart(QSize scaled, QRect part)
{
    const QRect clipped = clippedScaledPart(scaled, part, &error_);
    if (clipped.isEmpty())
        return {};
    QImage image;
    if (!makeImage(clipped.size(), image))
        return {};
    draw(image, clipped.topLeft(), scaled);
    return image;
}

bool SvgImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), layout_.size);
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    if (!makeImage(clipped.size(), image))
        return false;
    draw(image, clipped.topLeft(), layout_.size);
    return true;
}

// Text needs Qt's fonts, which a program without a display does not have.
bool drawsText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

OpenedImage openSvg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unexpected(QStringLiteral("Cannot open the SVG picture: %1").arg(file.errorString()));
    const QByteArray bytes = file.read(kMaxDocumentBytes + 1);
    if (bytes.size() > kMaxDocumentBytes)
        return Unexpected(
            QStringLiteral("The SVG document is larger than %1 MB").arg(kMaxDocumentBytes / (1024 * 1024)));
    const Result<SvgLayout> layout = checkSvgDocument(bytes, drawsText());
    if (!layout)
        return Unexpected(layout.error());
    auto renderer = std::make_unique<QSvgRenderer>();
    // A still picture: no animation timer is started by loading.
    renderer->setFramesPerSecond(0);
    if (!renderer->load(bytes))
        return Unexpected(QStringLiteral("Qt SVG cannot read the SVG document"));
    return OpenedImage(std::make_unique<SvgImageSource>(std::move(renderer), *layout));
}

}  // namespace

ImageFormatKind svgImageKind()
{
    return {[](const QString&, QByteArrayView head) { return isSvgDocument(head); }, openSvg, true, "SVG",
            "image/svg+xml"};
}
