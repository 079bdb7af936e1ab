// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// setDesktopWallpaper on sway itself: a headless sway started by the suite
// (as an unprivileged user, since sway refuses root), the wallpaper set
// through its IPC socket, and each output's pixels read back by grim, a
// screenshot tool of its own, 1:1. What every desktop does is
// tst_desktopcontract's; here, a path that sway's parser would take apart, a
// bitmap across two outputs, and a Wayland session whose sway is gone.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/swayrow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

const QSize bitmapSize(101, 61);

QString describe(QPoint p, QRgb rgb)
{
    return QStringLiteral("(%1,%2)=#%3").arg(p.x()).arg(p.y()).arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// A point on one output, in that output's pixels, and the colour it should show.
struct Sample {
    QString output;
    QPoint point;
    QRgb rgb;
};

// The bitmap's four corners at `at` on `output` and the desktop colour just
// outside them, as far as they lie within `size`.
QList<Sample> cornerSamples(const QString& output, QSize size, QPoint at, QRect bitmapPart)
{
    QList<Sample> samples;
    const auto add = [&](QPoint p, QRgb rgb) {
        if (QRect(QPoint(), size).contains(p))
            samples.append({output, p, rgb});
    };
    const QPoint topLeft = at + bitmapPart.topLeft();
    const QPoint bottomRight = at + bitmapPart.bottomRight();
    add(topLeft, wallpaperPixel(bitmapPart.left(), bitmapPart.top()));
    add({bottomRight.x(), topLeft.y()}, wallpaperPixel(bitmapPart.right(), bitmapPart.top()));
    add({topLeft.x(), bottomRight.y()}, wallpaperPixel(bitmapPart.left(), bitmapPart.bottom()));
    add(bottomRight, wallpaperPixel(bitmapPart.right(), bitmapPart.bottom()));
    add(topLeft - QPoint(1, 1), wallpaperDesktopColour);
    add(bottomRight + QPoint(1, 1), wallpaperDesktopColour);
    add({0, 0}, wallpaperDesktopColour);
    add({size.width() - 1, size.height() - 1}, wallpaperDesktopColour);
    return samples;
}

// Kelvo's pictures in the wallpaper directory under XDG_DATA_HOME.
QStringList storedPictures()
{
    const QDir dir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/kelvo/wallpaper"));
    return dir.entryList(QDir::Files, QDir::Name);
}

}  // namespace

class SwayDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsAPictureWhosePathSwaysParserWouldTakeApart();
    void showsAPicturePerOutput();
    void failsWhenTheSessionsSwayIsGone();

private:
    [[nodiscard]] bool startSway(int outputs);
    [[nodiscard]] Result<> apply(QPoint origin);
    [[nodiscard]] QStringList shown(const QList<Sample>& samples, QStringList& expected) const;
    [[nodiscard]] bool showsSamples(const QList<Sample>& samples);
    void useDataHome(const QString& name);

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
};

void SwayDesktopTest::init()
{
    sway = std::make_unique<SwaySession>();
    QVERIFY2(sway->session().isValid(), qPrintable(sway->session().errorString()));
    windir = std::make_unique<TemporaryWindowsDir>();
    // sway's user reads nothing here, but Kelvo runs as that user while it applies.
    QVERIFY(::chmod(QFile::encodeName(windir->path()).constData(), 0755) == 0);
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
    QVERIFY(::chmod(QFile::encodeName(bitmapPath).constData(), 0644) == 0);
}

void SwayDesktopTest::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << sway->session().logs();
    sway.reset();
    windir.reset();
}

bool SwayDesktopTest::startSway(int outputs)
{
    const Result<> up = sway->start(outputs);
    if (!up)
        qWarning("%s", qPrintable(up.error()));
    return up.has_value();
}

// XDG_DATA_HOME as a directory `name` of sway's user, whose pictures sway reads.
void SwayDesktopTest::useDataHome(const QString& name)
{
    const Result<> used = sway->useDataHome(name);
    QVERIFY2(used, qPrintable(used.error_or(QString())));
}

Result<> SwayDesktopTest::apply(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    (void)::chmod(QFile::encodeName(windir->filePath(QStringLiteral("WIN.INI"))).constData(), 0644);
    const AsSwayUser asSwayUser;
    return setDesktopWallpaper(bitmapPath, 0);
}

QStringList SwayDesktopTest::shown(const QList<Sample>& samples, QStringList& expected) const
{
    QStringList actual;
    expected.clear();
    QString lastOutput;
    QImage image;
    for (const Sample& sample : samples) {
        if (sample.output != lastOutput) {
            image = sway->screenshot(sample.output);
            lastOutput = sample.output;
        }
        const QRgb rgb = image.valid(sample.point) ? image.pixel(sample.point) : 0;
        actual.append(sample.output + describe(sample.point, rgb));
        expected.append(sample.output + describe(sample.point, sample.rgb));
    }
    return actual;
}

// swaybg draws a moment after sway took the command: waits for the samples,
// then compares them all.
bool SwayDesktopTest::showsSamples(const QList<Sample>& samples)
{
    QStringList expected;
    (void)DesktopSession::waitUntil([&] { return shown(samples, expected) == expected; }, 10000);
    const QStringList actual = shown(samples, expected);
    [&] { QCOMPARE(actual, expected); }();
    return !QTest::currentTestFailed();
}

// Sway reads its commands, then the path as a shell word: none of it may end
// the command, start another or expand. Any of it that did would end sway or
// change the path, and the bitmap would not be shown.
void SwayDesktopTest::showsAPictureWhosePathSwaysParserWouldTakeApart()
{
    QVERIFY(startSway(1));
    useDataHome(QStringLiteral("my  pictures \"quoted\" 'single'; exit, exit $HOME $(swaymsg exit) `swaymsg exit` "
                               "\\$x \\\\ * ~ [a] #{} & | < > ! % ^ = : @ é"));

    const Result<> result = apply(QPoint(300, 200));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QVERIFY(showsSamples(cornerSamples(swayFirstOutput, {1280, 800}, {300, 200}, QRect(QPoint(), bitmapSize))));
    QCOMPARE(storedPictures().size(), 1);
}

void SwayDesktopTest::showsAPicturePerOutput()
{
    QVERIFY(startSway(2));
    useDataHome(QStringLiteral("plain"));

    // The bitmap straddles the two outputs: its left 100 columns on the first.
    const Result<> result = apply(QPoint(1180, 100));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QList<Sample> samples = cornerSamples(swayFirstOutput, {1280, 800}, {1180, 100}, QRect(0, 0, 100, 61));
    samples += cornerSamples(swaySecondOutput, {640, 480}, {-100, 100}, QRect(100, 0, 1, 61));
    QVERIFY(showsSamples(samples));
    QCOMPARE(storedPictures().size(), 2);
}

// A Wayland session names sway, which is gone: no other desktop is taken in
// its place, not even the X root XWayland would offer.
void SwayDesktopTest::failsWhenTheSessionsSwayIsGone()
{
    QVERIFY(startSway(1));
    useDataHome(QStringLiteral("plain"));
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures();
    sway->session().end(sway->pid());

    qunsetenv("KELVO_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    const Result<> result = apply(QPoint(10, 20));
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().contains(QStringLiteral("sway")), qPrintable(result.error_or(QString())));
    QCOMPARE(storedPictures(), before);
}

QTEST_GUILESS_MAIN(SwayDesktopTest)
#include "tst_swaydesktop.moc"
