// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's arithmetic, which needs no window: centring the bitmap in
// the preview, origins read back exactly, the steps of the arrow keys and
// centring on one monitor.

#include "core/previewmath.h"

#include <QSize>
#include <QTest>

#include <limits>

// Checks four calculations: placing an item in the middle of a container, turning an origin into a
// preview position and back, stepping an origin, and centring a bitmap on one monitor. Qt Test
// runs each test slot once per row of its _data partner, and the rows share no state. Stepping and
// monitor centring keep two rules in common: a result of 0 is replaced by 1 or -1, and the result
// stays within -32767 to 32767.
class PreviewMath : public QObject {
    Q_OBJECT

private slots:
    void centredPosition_data();
    void centredPosition();
    void everyOriginComesBack_data();
    void everyOriginComesBack();
    void steppedOrigin_data();
    void steppedOrigin();
    void originCentredOn_data();
    void originCentredOn();
};

void PreviewMath::centredPosition_data()
{
    QTest::addColumn<double>("container");
    QTest::addColumn<double>("item");
    QTest::addColumn<double>("expected");
    QTest::newRow("smaller item") << 4335.0 << 1335.0 << 1500.0;
    // Half of the leftover is kept as a fraction: (4335 - 240) / 2 = 2047.5 twips.
    QTest::newRow("odd leftover keeps its half twip") << 4335.0 << 240.0 << 2047.5;
    QTest::newRow("item as large as the container") << 1560.0 << 1560.0 << 0.0;
    // The leftover may be negative: (1560 - 2000) / 2 = -220, so the item overhangs both edges
    // equally.
    QTest::newRow("larger item starts before the edge") << 1560.0 << 2000.0 << -220.0;
    QTest::newRow("empty container") << 0.0 << 240.0 << -120.0;
}

void PreviewMath::centredPosition()
{
    QFETCH(double, container);
    QFETCH(double, item);
    QFETCH(double, expected);
    QCOMPARE(::centredPosition(container, item), expected);
}

void PreviewMath::everyOriginComesBack_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280 x 1024") << QSize(1280, 1024);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440);
    QTest::newRow("3840 x 2160") << QSize(3840, 2160);
}

// The preview's scale as the main window makes it (a 4335-twip-wide preview,
// 15 twips a pixel): a bitmap placed from any origin in range gives back that
// origin, never one less.
void PreviewMath::everyOriginComesBack()
{
    QFETCH(QSize, screen);
    constexpr double twipsPerPixel = 15;
    // The float casts matter: the rounded ratio and scale are what could bring an origin back one
    // too small. For 1280 x 1024 the ratio is about 0.8 and the scale 3468 / 15360, about 0.226.
    const float ratio = float(screen.height() * twipsPerPixel) / float(screen.width() * twipsPerPixel);
    const float scale = float(4335.0 * ratio) / float(screen.height() * twipsPerPixel);
    // The whole range is walked because a rounding error may show up at a few origins only.
    for (int origin = MinOrigin; origin <= MaxOrigin; ++origin) {
        const double position = previewPosition(origin, scale, twipsPerPixel);
        if (originFromPosition(position, scale, twipsPerPixel) != origin)
            QFAIL(qPrintable(QStringLiteral("origin %1 comes back as %2")
                                 .arg(origin)
                                 .arg(originFromPosition(position, scale, twipsPerPixel))));
    }
}

void PreviewMath::steppedOrigin_data()
{
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::newRow("one right") << 40 << 1 << 41;
    QTest::newRow("ten left") << 40 << -10 << 30;
    // 0 would mean a centred bitmap, so a step that lands on it goes one further in its own
    // direction: 1 - 1 = 0 becomes -1.
    QTest::newRow("left from 1 goes over 0") << 1 << -1 << -1;
    QTest::newRow("right from -1 goes over 0") << -1 << 1 << 1;
    QTest::newRow("ten left from 10 goes over 0") << 10 << -10 << -1;
    QTest::newRow("ten right from -10 goes over 0") << -10 << 10 << 1;
    // Only landing on 0 is corrected; passing it costs nothing, so 5 - 10 stays -5.
    QTest::newRow("ten left from 5 crosses 0") << 5 << -10 << -5;
    QTest::newRow("from a centred 0") << 0 << -1 << -1;
    QTest::newRow("held at the top") << 32767 << 1 << 32767;
    QTest::newRow("ten right near the top") << 32760 << 10 << 32767;
    QTest::newRow("held at the bottom") << -32767 << -10 << -32767;
    QTest::newRow("from beyond the range") << 50000 << 1 << 32767;
    // A plain int subtraction would overflow here, yet the result must be the lower limit.
    QTest::newRow("from the integer's end") << std::numeric_limits<int>::min() << -10 << -32767;
}

void PreviewMath::steppedOrigin()
{
    QFETCH(int, origin);
    QFETCH(int, step);
    QFETCH(int, expected);
    QCOMPARE(::steppedOrigin(origin, step), expected);
}

void PreviewMath::originCentredOn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("moved");
    QTest::newRow("first monitor") << 0 << 1280 << 320 << 480 << false;
    QTest::newRow("second monitor") << 1280 << 1024 << 320 << 1632 << false;
    // The start is added to the truncated half: 1280 + (1024 - 321) / 2 = 1280 + 351 = 1631.
    QTest::newRow("odd leftover truncated") << 1280 << 1024 << 321 << 1631 << false;
    QTest::newRow("larger than the monitor") << 0 << 800 << 1000 << -100 << false;
    // (800 - 1003) / 2 is -101.5 and becomes -101, not -102.
    QTest::newRow("odd negative leftover toward zero") << 0 << 800 << 1003 << -101 << false;
    // An exact fit gives 0, which is moved to 1 and reported through movedOffZero.
    QTest::newRow("as large as the monitor") << 0 << 1280 << 1280 << 1 << true;
    QTest::newRow("half a pixel right") << 0 << 1281 << 1280 << 1 << true;
    // The half pixel truncates to 0, but its sign still picks the side: -0.5 gives -1, while +0.5
    // in the row above gives 1.
    QTest::newRow("half a pixel left") << 0 << 1279 << 1280 << -1 << true;
    QTest::newRow("monitor left of the root") << -1024 << 1024 << 320 << -672 << false;
    // 60000 + 352 = 60352 is held at 32767; being held at the limit does not count as moved off
    // zero.
    QTest::newRow("kept in range") << 60000 << 1024 << 320 << 32767 << false;
}

void PreviewMath::originCentredOn()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, bitmap);
    QFETCH(int, expected);
    QFETCH(bool, moved);
    const CentredOrigin centred = ::originCentredOn(start, length, bitmap);
    QCOMPARE(centred.origin, expected);
    QCOMPARE(centred.movedOffZero, moved);
}

QTEST_GUILESS_MAIN(PreviewMath)
#include "tst_previewmath.moc"
