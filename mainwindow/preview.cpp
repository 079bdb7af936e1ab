// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview: the scaled desktop with the wallpaper picture on it (a bitmap,
// or any other picture Kelvo reads), the origin label, the picture's
// information, and placing it with the mouse.

#include "mainwindow.h"

#include "core/previewmath.h"
#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/picture.h"
#include "forms/screen.h"
#include "platform/filesystem.h"
#include "platform/image/openimage.h"
#include "platform/lasterror.h"
#include "platform/syscolors.h"
#include "services/bevelframe.h"

#include <QtEndian>

#include <cmath>
#include <optional>

namespace {

const QString NoWallpaperCaption = QStringLiteral("（壁紙なし）");
const QString NoWallpaperName = QStringLiteral("(なし)");

// The largest image, in pixels a side, the preview makes of a bitmap; a header
// beyond it is not a picture the preview can show.
constexpr double MaxImagePixels = 32767;
// How far off the preview an image may lie: any origin a profile holds, with
// room to spare in a window's pixel coordinates.
constexpr double MaxPlacePixels = 1 << 30;

bool fits(double twips, double limitPixels)
{
    return std::isfinite(twips) && std::fabs(twips / formTwipsPerPixel()) <= limitPixels;
}

}  // namespace

void MainWindow::DrawPreview()
{
    const Screen& screen = TheScreen();
    BmpPicture.setPicture(Picture());
    KELVOIN.setCaption(QStringLiteral("Kelvo"));
    PreviewScale = float(screen.height()) / float(screen.width());
    Back_Screen.setHeight(Back_Screen.width() * PreviewScale);
    fitWindowToContents();
    PreviewScale = float(Back_Screen.height()) / float(screen.height());
    // From here a step that fails shows "no wallpaper" and the next step runs;
    // the information box tells the first failure's reason. A name that means
    // no wallpaper is no failure and has none.
    const bool named = !WallPaperFile.startsWith(NoWallpaperName);
    bool failed = false;
    NoWallpaperReason.clear();
    const auto step = [&](const Result<>& done) {
        if (done)
            return;
        showNoWallpaper();
        if (!failed && named)
            NoWallpaperReason = done.error();
        failed = true;
    };
    // Opened once: its header and its pixels come from the same source.
    OpenedPicture opened = openPicture(WallPaperFile);
    if (named)
        step(readBitmapHeader(opened.header));
    const Result<> sized = sizeBitmapImage();
    step(sized);
    step(placeBitmapImage());
    KELVOIN.setCaption(WallPaperFile);
    // A size the preview refuses is never decoded, whatever the file holds.
    step(sized ? loadBitmapImage(std::move(opened.image)) : sized);
    BmpPicture.setVisible(!failed);
    Back_Screen.setBackColor(GetSysColor(COLOR_BACKGROUND));
    showPreviewAsDesktop();
    DrawBevelFrame(Back_Screen, KELVOIN);
}

void MainWindow::showNoWallpaper()
{
    KELVOIN.setCaption(NoWallpaperCaption);
    BmpPicture.setVisible(false);
}

// A picture of another format gives its size and depth from its own header;
// for a bitmap, and any file that is no picture, width, height and bit count
// come straight from their places in the file, with nothing else of it looked
// at.
Result<> MainWindow::readBitmapHeader(const std::optional<PictureHeader>& header)
{
    if (header) {
        BmpWidth = header->width;
        BmpHeight = header->height;
        BmpBitCount = qint16(header->bitDepth);
        return {};
    }
    const FileContents head = readFileStart(WallPaperFile, 30);
    if (head.status != ReadStatus::Ok)
        return Unexpected(head.reason);
    if (head.bytes.size() < 30)
        return Unexpected(QStringLiteral("ファイルがビットマップのヘッダーより短く、大きさを読めません。"));
    const auto* bytes = reinterpret_cast<const uchar*>(head.bytes.constData());
    BmpWidth = qFromLittleEndian<qint32>(bytes + 18);
    BmpHeight = qFromLittleEndian<qint32>(bytes + 22);
    BmpBitCount = qFromLittleEndian<qint16>(bytes + 28);
    return {};
}

// A bitmap stored bottom-up has a positive height, one stored top-down a
// negative one; either is as tall as its magnitude.
Result<> MainWindow::sizeBitmapImage()
{
    const Screen& screen = TheScreen();
    const double width = double(float(BmpWidth) * PreviewScale) * screen.twipsPerPixelX();
    const double height = double(float(std::abs(qint64(BmpHeight))) * PreviewScale) * screen.twipsPerPixelY();
    if (width < 0 || !fits(width, MaxImagePixels) || !fits(height, MaxImagePixels))
        return Unexpected(
            QStringLiteral("ビットマップの大きさ %1 × %2 はプレビューに表示できません。").arg(BmpWidth).arg(BmpHeight));
    BmpPicture.setWidth(width);
    BmpPicture.setHeight(height);
    return {};
}

Result<> MainWindow::placeBitmapImage()
{
    const Screen& screen = TheScreen();
    const double centredLeft = centredPosition(Back_Screen.scaleWidth(), BmpPicture.width());
    const double centredTop = centredPosition(Back_Screen.scaleHeight(), BmpPicture.height());
    const double left = OriginX == 0 ? centredLeft : previewPosition(OriginX, PreviewScale, screen.twipsPerPixelX());
    const double top = OriginY == 0 ? centredTop : previewPosition(OriginY, PreviewScale, screen.twipsPerPixelY());
    if (!fits(left, MaxPlacePixels) || !fits(top, MaxPlacePixels))
        return Unexpected(QStringLiteral("原点 %1, %2 はプレビューの外に遠すぎます。").arg(OriginX).arg(OriginY));
    BmpPicture.setLeft(left);
    BmpPicture.setTop(top);
    return {};
}

// LoadPicture and setPicture leave why they failed for GetLastErrorText.
Result<> MainWindow::loadBitmapImage(OpenedImage opened)
{
    const Picture picture = LoadPicture(std::move(opened));
    if (picture.isNull() || !BmpPicture.setPicture(picture))
        return Unexpected(GetLastErrorText());
    return {};
}

// The window grows (never shrinks below its design) so that the whole preview
// and the origin label with their frames lie inside it.
void MainWindow::fitWindowToContents()
{
    constexpr double margin = 75;
    const double bottom = std::max(Back_Screen.top() + Back_Screen.height(), Label2.top() + Label2.height());
    KELVOIN.fitClientHeight(bottom + margin);
}

void MainWindow::UpdateOriginLabel()
{
    const Screen& screen = TheScreen();
    if (OriginX != 0)
        OriginX = originFromPosition(BmpPicture.left(), PreviewScale, screen.twipsPerPixelX());
    if (OriginY != 0)
        OriginY = originFromPosition(BmpPicture.top(), PreviewScale, screen.twipsPerPixelY());
    const QChar lf(10);
    Label2.setCaption(QStringLiteral("WallPapar") + lf + QStringLiteral("  Origin") + lf + QStringLiteral("    X=") +
                      Str(qint64(OriginX)) + lf + QStringLiteral("    Y=") + Str(qint64(OriginY)));
    fitWindowToContents();
    showPreviewAsDesktop();
    DrawBevelFrame(Label2, KELVOIN);
}

void MainWindow::ShowBitmapInfo()
{
    const Screen& screen = TheScreen();
    const QChar tab(9);
    const auto pixels = [](double twips, double perPixel) { return QString::number(qint64(twips / perPixel)); };
    MsgBox(QStringLiteral("WallPaper =") + tab + QString::number(BmpWidth) + QStringLiteral(" * ") +
               QString::number(BmpHeight) + QStringLiteral(" * ") + Str(std::pow(2.0, BmpBitCount)) + QChar(10) +
               QStringLiteral("Display =") + tab + pixels(screen.width(), screen.twipsPerPixelX()) +
               QStringLiteral(" * ") + pixels(screen.height(), screen.twipsPerPixelY()),
           MB_OK, NoWallpaperReason);
}

void MainWindow::Back_Screen_MouseDown(int button, int, double, double)
{
    if (button == vbRightButton)
        ShowBitmapInfo();
}

void MainWindow::BmpPicture_MouseDown(int button, int, double x, double y)
{
    if (button == vbLeftButton) {
        BmpPicture.drag(vbBeginDrag);
        GripX = float(x);
        GripY = float(y);
        return;
    }
    if (button == vbRightButton)
        CentreAndApply();
    BmpPicture.drag(vbCancel);
}

void MainWindow::Back_Screen_DragDrop(Control* source, double x, double y)
{
    placeDroppedBitmap(*source, x - GripX, y - GripY);
}

void MainWindow::BmpPicture_DragDrop(Control*, double x, double y)
{
    placeDroppedBitmap(BmpPicture, BmpPicture.left() + x - GripX, BmpPicture.top() + y - GripY);
}

// Both axes count as placed once the bitmap has been dropped.
void MainWindow::placeDroppedBitmap(Control& bitmap, double left, double top)
{
    bitmap.setLeft(left);
    bitmap.setTop(top);
    OriginX = 1;
    OriginY = 1;
    UpdateOriginLabel();
}
