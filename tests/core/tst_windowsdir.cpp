// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's look-up of the Windows directory at start-up.

#include "core/windowsdir.h"

#include <QTest>

class WindowsDirLookup : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
};

void WindowsDirLookup::lookup_data()
{
    QTest::addColumn<QString>("dir");
    QTest::newRow("short") << QStringLiteral("/home/user/.config/kelvo");
    QTest::newRow("144 characters") << QStringLiteral("/") + QString(143, QLatin1Char('a'));
    // Longer than the usual buffer: still whole, never cut or empty.
    QTest::newRow("145 characters") << QStringLiteral("/") + QString(144, QLatin1Char('a'));
    QTest::newRow("300 characters") << QStringLiteral("/") + QString(299, QLatin1Char('a'));
}

void WindowsDirLookup::lookup()
{
    QFETCH(QString, dir);
    qputenv("KELVO_WINDIR", dir.toUtf8());
    QCOMPARE(GetWindowsDir(), dir);
}

QTEST_GUILESS_MAIN(WindowsDirLookup)
#include "tst_windowsdir.moc"
