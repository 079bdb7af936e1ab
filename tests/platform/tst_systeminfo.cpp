// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The machine as programs are told of it: the free memory read from the
// kernel's figures, and the values tests put in its place.

#include "platform/systeminfo.h"

#include <QTest>

class SystemInfo : public QObject {
    Q_OBJECT

private slots:
    void memAvailableFromMeminfo_data();
    void memAvailableFromMeminfo();
    void scopedValuesNestAndRestore();
};

void SystemInfo::memAvailableFromMeminfo_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("among other lines") << QByteArray(
                                              "MemTotal:  16000 kB\nMemFree:   100 kB\nMemAvailable:   2048 kB\n")
                                       << quint64(2048) * 1024;
    QTest::newRow("beyond 4 GB") << QByteArray("MemAvailable: 12582912 kB\n") << quint64(12) * 1024 * 1024 * 1024;
    QTest::newRow("absent") << QByteArray("MemTotal: 16000 kB\nMemFree: 100 kB\n") << quint64(0);
    QTest::newRow("not a number") << QByteArray("MemAvailable: lots kB\n") << quint64(0);
    QTest::newRow("too large to count in bytes") << QByteArray("MemAvailable: 18446744073709551615 kB\n") << quint64(0);
}

void SystemInfo::memAvailableFromMeminfo()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(quint64, bytes);
    QCOMPARE(memAvailableBytes(meminfo), bytes);
}

void SystemInfo::scopedValuesNestAndRestore()
{
    QCOMPARE(GetWinFlags(), WF_ENHANCED | WF_80x87);
    QVERIFY(GetFreeSpace(0) > 0);  // this machine's own figure
    {
        const ScopedSystemInfo outer({0, 4096});
        {
            const ScopedSystemInfo inner({WF_80x87, quint64(5) << 32});
            QCOMPARE(GetWinFlags(), WF_80x87);
            QCOMPARE(GetFreeSpace(0), quint64(5) << 32);
        }
        QCOMPARE(GetWinFlags(), 0u);
        QCOMPARE(GetFreeSpace(0), quint64(4096));
    }
    QCOMPARE(GetWinFlags(), WF_ENHANCED | WF_80x87);
}

QTEST_GUILESS_MAIN(SystemInfo)
#include "tst_systeminfo.moc"
