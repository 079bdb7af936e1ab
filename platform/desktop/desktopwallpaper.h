// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Setting the desktop wallpaper the way the old desktop did: the desktop colour
// over the whole screen with the bitmap on it at the origin that WIN.INI holds
// at the moment of the call, centred on an axis whose origin is 0, tiled when
// WIN.INI asks for it (any non-zero TileWallpaper). The picture goes to a
// desktop backend: the one the session's desktop reads (chosen afresh for each
// call), a recording one in tests.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

constexpr unsigned SPI_SETDESKWALLPAPER = 20;
constexpr unsigned SPIF_UPDATEINIFILE = 1;  // also store the path as [Desktop] Wallpaper

// For SPI_SETDESKWALLPAPER: sets the wallpaper to the bitmap `path` ("(なし)"
// or "(None)": no wallpaper). Returns 1, or 0 when the bitmap cannot be loaded
// or the desktop cannot be set (no X display, say); then nothing is changed or
// written. With SPIF_UPDATEINIFILE the path is written once the desktop is
// set; a failed write leaves WIN.INI as it was and still returns 1. Any other
// action returns 0.
int SystemParametersInfo(unsigned action, unsigned param, const QString& path, unsigned flags);

// What setting the desktop came to: done, or why not (which desktop, what
// failed), in words for the tools of our own that report it.
struct DesktopResult {
    bool done = false;
    QString reason;
    [[nodiscard]] static DesktopResult success() { return {true, {}}; }
    [[nodiscard]] static DesktopResult failure(QString why) { return {false, std::move(why)}; }
};

// SystemParametersInfo's SPI_SETDESKWALLPAPER with the reason of a failure.
[[nodiscard]] DesktopResult setDesktopWallpaper(const QString& path, unsigned flags);

// Whether `path` is one of the names that mean no wallpaper.
[[nodiscard]] bool namesNoWallpaper(const QString& path);

// Where the composed desktop goes: the desktop colour everywhere but where
// the bitmap lies, and that area handed over in horizontal bands, top to
// bottom, so that neither a large screen nor a large bitmap is ever held
// whole, and a backend can fill the plain colour without sending it.
class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;
    [[nodiscard]] virtual QSize size() const = 0;
    // The colour of everything outside bitmapArea().
    [[nodiscard]] virtual QRgb colour() const = 0;
    // The part of the screen the bitmap (or its tiles) covers; empty when the
    // desktop shows its colour alone.
    [[nodiscard]] virtual QRect bitmapArea() const = 0;
    // Draws the screen pixels of the rectangle of band.size() at `at`, which
    // lies within bitmapArea(), into `band`, a Format_RGB32 image that the
    // caller may reuse from band to band. False when the bitmap cannot be
    // decoded.
    [[nodiscard]] virtual bool drawBand(QImage& band, QPoint at) = 0;
    // The band height that suits this picture: bands of about 512 KB, taller
    // where each band costs a pass over the bitmap's data.
    [[nodiscard]] virtual int bandRows() const;
};

// The whole screen a backend shows, in physical pixels; empty, with the
// reason, when no desktop is reachable.
struct DesktopScreen {
    QSize size;
    QString reason;
};

class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    [[nodiscard]] virtual DesktopScreen screen() = 0;
    // Shows `picture` as the desktop; done only once the desktop has taken
    // it, else the reason, and the desktop is as it was.
    [[nodiscard]] virtual DesktopResult show(DesktopPicture& picture) = 0;
};

// Replaces the default backend while installed; nullptr restores it.
void setDesktopBackend(DesktopBackend* backend);

// For backends: draws the part of the bitmap area of `picture` that lies in
// `region` band by band into one reused image, `rows` rows a band (0: the
// picture's own choice), and hands each band with the screen position of its
// top-left pixel to `deliver`. False as soon as a band cannot be drawn or
// `deliver` refuses it.
[[nodiscard]] bool drawBitmapBands(DesktopPicture& picture, QRect region, int rows,
                                   const std::function<bool(const QImage& band, QPoint at)>& deliver);

// A desktop of a given size that keeps every picture shown on it, whole; it
// installs itself for its lifetime. With `failing` set it refuses to show.
class RecordingDesktop : public DesktopBackend {
public:
    explicit RecordingDesktop(QSize screen);
    ~RecordingDesktop() override;
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;
    [[nodiscard]] DesktopScreen screen() override { return {screen_, {}}; }
    [[nodiscard]] DesktopResult show(DesktopPicture& picture) override;

    QList<QImage> shown;
    bool failing = false;
    int bandRows = 0;  // rows per band asked of the picture; 0: its own choice

private:
    QSize screen_;
};
