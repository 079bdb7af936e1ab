// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// System colours from WIN.INI [colors], the standard scheme where a key is
// absent or unreadable.

#include "platform/syscolors.h"
#include "support/testsupport.h"

#include <QTest>

class SysColors : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
};

void SysColors::colours_data()
{
    QTest::addColumn<QByteArray>("winIni");
    QTest::addColumn<int>("index");
    QTest::addColumn<uint>("expected");
    const QByteArray scheme = "[colors]\nBackground=0 128 255\nActiveTitle= 1\t2 3 \nTitleText=9 9\n";
    QTest::newRow("standard desktop") << QByteArray() << COLOR_BACKGROUND << uint(RGB(192, 192, 192));
    QTest::newRow("standard title") << QByteArray() << COLOR_ACTIVECAPTION << uint(RGB(0, 0, 128));
    QTest::newRow("standard title text") << QByteArray() << COLOR_CAPTIONTEXT << uint(RGB(255, 255, 255));
    QTest::newRow("desktop from WIN.INI") << scheme << COLOR_BACKGROUND << uint(0xFF8000);
    QTest::newRow("blanks between") << scheme << COLOR_ACTIVECAPTION << uint(RGB(1, 2, 3));
    QTest::newRow("two numbers: standard") << scheme << COLOR_CAPTIONTEXT << uint(RGB(255, 255, 255));
    QTest::newRow("out of range: standard")
        << QByteArray("[colors]\nBackground=300 0 0\n") << COLOR_BACKGROUND << uint(RGB(192, 192, 192));
    QTest::newRow("unknown index") << scheme << 5 << 0u;
}

void SysColors::colours()
{
    QFETCH(QByteArray, winIni);
    QFETCH(int, index);
    QFETCH(uint, expected);
    const TemporaryWindowsDir windows;
    if (!winIni.isEmpty())
        writeBytes(windows.filePath(QStringLiteral("WIN.INI")), winIni);
    QCOMPARE(uint(GetSysColor(index)), expected);
}

QTEST_GUILESS_MAIN(SysColors)
#include "tst_syscolors.moc"
