// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview as the desktop will show it: every tile when WIN.INI tiles the
// wallpaper, the seams between monitors and the parts of the screen that no
// monitor shows, and what the preview and the bitmap tell a screen reader.

#include "mainwindow.h"

#include "core/previewmath.h"
#include "forms/overlay.h"
#include "forms/screen.h"
#include "platform/desktop/desktopcomposer.h"
#include "platform/image/imagesource.h"
#include "platform/profile/profile.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <functional>

namespace {

// The picture of the bitmap as the preview draws it, so that the tiles come
// from the same scaled pixels as the bitmap beside them: what the image has
// decoded already, the rest decoded the same way.
class ScaledPictureSource final : public ImageSource {
public:
    ScaledPictureSource(const Image& image, QSize size) : image_(image), size_(size) {}

    [[nodiscard]] QSize size() const override { return size_; }
    [[nodiscard]] int bitDepth() const override { return 32; }
    [[nodiscard]] bool mayBeTransparent() const override { return true; }
    [[nodiscard]] QString errorString() const override { return {}; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override
    {
        return scaled == size_ ? scaledPart(part) : QImage();
    }
    // The composer may hand a view on its own memory: it is written into.
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override
    {
        const QImage part = scaledPart(rect).convertToFormat(imageFormat);
        if (part.isNull())
            return false;
        if (image.size() != part.size() || image.format() != imageFormat) {
            image = part;
            return true;
        }
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, part);
        return true;
    }

private:
    [[nodiscard]] QImage scaledPart(QRect part) const
    {
        const QRect decoded = image_.renderedPart();
        if (image_.renderedSize() == size_ && decoded.contains(part))
            return image_.rendered().copy(part.translated(-decoded.topLeft()));
        return image_.picture().render(size_, part);
    }

    const Image& image_;
    QSize size_;
};

// Redraws the preview once the bitmap has moved, changed size or shown,
// after the step that moved it has set the origin too.
class BitmapFollower final : public QObject {
public:
    BitmapFollower(QObject* owner, std::function<void()> changed) : QObject(owner), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) &&
            !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    changed_();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> changed_;
    bool pending_ = false;
};

// What no monitor shows: a dark hatch, unlike any desktop.
QRgb unseenPixel(int x, int y)
{
    return (x + y) % 4 == 0 ? qRgb(128, 128, 128) : qRgb(0, 0, 0);
}

// What of a `size` from the corner no monitor shows.
QRegion unseenRegion(QSize size, const QList<QRect>& monitors)
{
    QRegion unseen(QRect(QPoint(), size));
    for (const QRect& monitor : monitors)
        unseen -= monitor;
    return unseen;
}

// The parts of the preview that no monitor shows, hatched; null where the
// monitors show it all.
QImage unseenParts(QSize size, const QList<QRect>& monitors)
{
    const QRegion unseen = unseenRegion(size, monitors);
    if (unseen.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const QRect& part : unseen) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x)
                image.setPixel(x, y, unseenPixel(x, y));
        }
    }
    return image;
}

// Each monitor edge that lies inside the preview, as the line of pixels just
// past it; where two monitors meet, their edges are one seam.
QRegion seamsOf(QSize size, const QList<QRect>& monitors)
{
    QRegion seams;
    for (const QRect& m : monitors) {
        for (const int x : {m.left(), m.left() + m.width()}) {
            if (x > 0 && x < size.width())
                seams += QRect(x, m.top(), 1, m.height());
        }
        for (const int y : {m.top(), m.top() + m.height()}) {
            if (y > 0 && y < size.height())
                seams += QRect(m.left(), y, m.width(), 1);
        }
    }
    return seams & QRect(QPoint(), size);
}

// A value of the origin as a screen reader says it.
QString axisText(int origin)
{
    return origin == 0 ? QStringLiteral("0（中央）") : QString::number(origin);
}

// What the preview shows of the desktop, in a screen reader's words.
QString desktopDescription(bool tiled)
{
    const Screen& screen = TheScreen();
    const QSize pixels(int(screen.width() / screen.twipsPerPixelX()), int(screen.height() / screen.twipsPerPixelY()));
    const QList<QRect> monitors = screen.monitors();
    QString text =
        QStringLiteral("画面全体（%1×%2 ピクセル）を縮小して表示しています。").arg(pixels.width()).arg(pixels.height());
    if (monitors.size() > 1)
        text += QStringLiteral("モニターは %1 台で、境目を線で示しています。").arg(monitors.size());
    if (!unseenRegion(pixels, monitors).isEmpty())
        text += QStringLiteral("どのモニターにも映らない部分は網掛けで示しています。");
    if (tiled)
        text += QStringLiteral("壁紙は並べて表示されます。");
    return text;
}

}  // namespace

void MainWindow::followBitmapInPreview()
{
    PreviewMarks = new Overlay(QStringLiteral("PreviewMarks"), Back_Screen.inside(), this);
    BmpPicture.widget()->installEventFilter(new BitmapFollower(this, [this] { showPreviewAsDesktop(); }));
}

void MainWindow::showPreviewAsDesktop()
{
    const bool tiled = previewTiles();
    drawPreviewDesktop(tiled);
    describePreview(tiled);
}

// Any non-zero TileWallpaper tiles, as on the desktop; a bitmap the preview
// cannot show has no tiles either.
bool MainWindow::previewTiles() const
{
    return BmpPicture.isVisible() && !BmpPicture.picture().isNull() && !BmpPicture.widget()->size().isEmpty() &&
           GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("TileWallpaper"), 0) != 0;
}

// Beneath the bitmap, its tiles; over everything, what no monitor shows and
// the seams (inverted pixels, seen on any colour). One monitor showing the
// whole screen and one copy of the bitmap leave the preview as it always was.
void MainWindow::drawPreviewDesktop(bool tiled)
{
    const QSize size = Back_Screen.widget()->size();
    if (size.isEmpty())
        return;
    const QList<QRect> monitors = monitorsInPreview();
    PreviewMarks->setDrawing(unseenParts(size, monitors), seamsOf(size, monitors));
    if (!tiled) {
        Back_Screen.setPicture(QImage());
        return;
    }
    const COLORREF c = Back_Screen.backColor();
    const QRgb colour = qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
    QImage preview(size, ImageSource::imageFormat);
    preview.fill(colour);
    drawPreviewTiles(preview, colour);
    Back_Screen.setPicture(preview);
}

// The tiles as the desktop lays them, a corner of one at the bitmap's; the
// bitmap itself lies over its own tile and is drawn by its image.
void MainWindow::drawPreviewTiles(QImage& preview, QRgb colour)
{
    const QRect bitmap = BmpPicture.widget()->geometry();
    ScaledPictureSource source(BmpPicture, bitmap.size());
    WallpaperPicture tiles(preview.size(), colour, &source, bitmap.topLeft(), true);
    if (!tiles.drawBand(preview, QPoint(0, 0)))
        preview.fill(colour);
    QPainter(&preview).fillRect(bitmap, colour);
}

// The monitors in pixels of the preview, placed as origins are.
QList<QRect> MainWindow::monitorsInPreview() const
{
    const Screen& screen = TheScreen();
    const auto x = [&](int pixels) {
        return twipsToPixels(previewPosition(pixels, PreviewScale, screen.twipsPerPixelX()));
    };
    const auto y = [&](int pixels) {
        return twipsToPixels(previewPosition(pixels, PreviewScale, screen.twipsPerPixelY()));
    };
    QList<QRect> monitors;
    for (const QRect& m : screen.monitors())
        monitors.append(
            QRect(QPoint(x(m.left()), y(m.top())), QPoint(x(m.left() + m.width()) - 1, y(m.top() + m.height()) - 1)));
    return monitors;
}

void MainWindow::describePreview(bool tiled)
{
    const QString origin = QStringLiteral("X=%1、Y=%2").arg(axisText(OriginX), axisText(OriginY));
    const QString desktop = desktopDescription(tiled);
    QWidget* preview = Back_Screen.widget();
    preview->setAccessibleName(QStringLiteral("デスクトップのプレビュー（壁紙の原点 %1）").arg(origin));
    preview->setAccessibleDescription(desktop + QStringLiteral("壁紙の原点は %1 です。").arg(origin));
    QWidget* bitmap = BmpPicture.widget();
    bitmap->setAccessibleName(QStringLiteral("壁紙（原点 %1）").arg(origin));
    // One pass of arg(), so that a path holding "%2" stays as it is.
    bitmap->setAccessibleDescription(
        QStringLiteral("%1（%2×%3 ピクセル）。原点は %4 です。0 はその向きの中央です。"
                       "左ボタンでドラッグして動かし、右ボタンで中央に置きます。")
            .arg(WallPaperFile, QString::number(BmpWidth), QString::number(BmpHeight), origin));
}
