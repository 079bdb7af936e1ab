// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktops Kelvo sets, one row each, as the suites bring them up: the
// real component on the suite's own display and a session of its own, what
// reads back what it shows (the screen's pixels, or the desktop's own tool
// where it has no screen here), and how it is ended. The backend contract
// runs over these rows.

#include "platform/expected.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QRegion>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QImage;

// A point of the screen and the colour it must show.
struct Sample {
    QPoint at;
    QRgb colour;
};

// The corners of `bitmap` (wallpaperPixel's pixels) 1:1 with its top-left at
// `at`, the desktop colour just outside each corner and at the corners of
// the screen, wherever they lie within `visible`.
[[nodiscard]] QList<Sample> bitmapSamples(QPoint at, QSize bitmap, const QRegion& visible);
// Where the composed desktop puts a bitmap for WIN.INI's `origin` on
// `screen`: an axis at 0 is centred.
[[nodiscard]] QPoint placedBitmap(QPoint origin, QSize bitmap, QSize screen);
// Empty when `image`, whose top-left pixel is the screen's `origin`, shows
// every sample; else what it shows instead.
[[nodiscard]] QString samplesMismatch(const QImage& image, const QList<Sample>& samples, QPoint origin = {});
// Reads the X screen until it shows every sample or timeoutMs has passed:
// desktops draw a moment after they took the setting, some fading in.
[[nodiscard]] QString screenMismatch(const QList<Sample>& samples, int timeoutMs = 20000);

// Whether a window manager runs now: the root's check window names itself, as
// it does only while the manager that made it lives.
[[nodiscard]] bool windowManagerRunning();

// One desktop as a test brings it up, reads it and ends it.
class RowDesktop {
public:
    virtual ~RowDesktop() = default;

    // Brings the desktop up; done, or why not.
    [[nodiscard]] virtual Result<> start() = 0;
    // Why the row cannot run in this process at all; empty when it can.
    [[nodiscard]] virtual QString unavailable() const { return {}; }
    // Runs Kelvo's apply as a user of the desktop's session would.
    [[nodiscard]] virtual Result<> applying(const std::function<Result<>()>& apply) { return apply(); }

    // The screen Kelvo composes for: the bounding box of the monitors.
    [[nodiscard]] virtual QSize screen() const;
    // The part of the screen the reader sees: every monitor, less the
    // desktop's own panels.
    [[nodiscard]] virtual QRegion visible() const;
    // Empty once the desktop shows every sample, else what it shows.
    [[nodiscard]] virtual QString mismatch(const QList<Sample>& samples) = 0;
    // How many pictures of its own one apply leaves in the store.
    [[nodiscard]] virtual int pictures() const;
    // The pictures its setting names, as its own tool reads them; nothing
    // where it cannot be asked.
    [[nodiscard]] virtual std::optional<QStringList> namedPictures() { return std::nullopt; }
    // Its wallpaper setting as its own tool (or the X server) reads it;
    // empty where it cannot be read.
    [[nodiscard]] virtual QString setting() { return {}; }

    // Each of the following is done once it returns true.
    // Takes the desktop away from Kelvo's next apply...
    [[nodiscard]] virtual bool end() = 0;
    // ...and, that apply over, gives back what the test reads it through.
    virtual void comeBack() {}
    // Ends the desktop from the read-back hook, once it has the pictures.
    [[nodiscard]] virtual bool endBeforeReadBack() { return false; }
    // After that, the desktop as it comes back with what it kept, where it does.
    [[nodiscard]] virtual bool restart() { return true; }

    // What its processes wrote, for a failing test to show.
    [[nodiscard]] virtual QByteArray logs() const { return {}; }
};

// A desktop of the contract: what a test expects of it besides what every
// desktop does.
struct DesktopRow {
    QString name = {};         // as KELVO_DESKTOP names it, and its pictures and reasons
    QByteArray session = {};   // its XDG_CURRENT_DESKTOP entry; empty for none
    QString gonePattern = {};  // the whole reason when it is gone (a regular expression)
    // The whole reason when it ended before the read-back; empty where it
    // has no read-back step, and noReadBack says why.
    QString endedPattern = {};
    QString noReadBack = {};
    // Ended before the read-back, the new pictures stay: the desktop may
    // come back naming them, and a desktop whose picture is gone shows none.
    bool keepsNewPictures = false;
    // What the test reads it through (its display, its settings file)
    // outlives it: gone, it still shows what it showed.
    bool readableWhenGone = false;
    std::function<std::unique_ptr<RowDesktop>()> make = {};
};

Q_DECLARE_METATYPE(DesktopRow)

// Every desktop Kelvo sets, x11-root first.
[[nodiscard]] const QList<DesktopRow>& desktopRows();
// The rows KELVO_CONTRACT_ROW names (every row when it is unset); with
// KELVO_CONTRACT_BROKEN=1, also a row whose backend reports done and shows
// nothing, which the contract must fail.
[[nodiscard]] QList<DesktopRow> contractRows();
// Ends what rows keep for the whole run (GSettings' session).
void endLastingSessions();

// Rows of one family, made in the family's own file.
[[nodiscard]] std::unique_ptr<RowDesktop> makeX11RootRow();
[[nodiscard]] std::unique_ptr<RowDesktop> makeBrokenRow();
[[nodiscard]] std::unique_ptr<RowDesktop> makeGSettingsRow(const QString& name);
[[nodiscard]] std::unique_ptr<RowDesktop> makePlasmaRow();
[[nodiscard]] std::unique_ptr<RowDesktop> makeXfceRow();
[[nodiscard]] std::unique_ptr<RowDesktop> makePcmanfmRow(const QString& name);
[[nodiscard]] std::unique_ptr<RowDesktop> makeSwayRow();
[[nodiscard]] std::unique_ptr<RowDesktop> makeWlrootsRow();
void endGSettingsSession();
