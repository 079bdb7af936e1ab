// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's arithmetic, which needs no window: centring the bitmap in
// the preview.

#include "core/previewmath.h"

#include <QTest>

class PreviewMath : public QObject {
    Q_OBJECT

private slots:
    void centredPosition_data();
    void centredPosition();
};

void PreviewMath::centredPosition_data()
{
    QTest::addColumn<double>("container");
    QTest::addColumn<double>("item");
    QTest::addColumn<double>("expected");
    QTest::newRow("smaller item") << 4335.0 << 1335.0 << 1500.0;
    QTest::newRow("odd leftover keeps its half twip") << 4335.0 << 240.0 << 2047.5;
    QTest::newRow("item as large as the container") << 1560.0 << 1560.0 << 0.0;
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

QTEST_GUILESS_MAIN(PreviewMath)
#include "tst_previewmath.moc"
