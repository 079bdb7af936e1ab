// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file functions of the stand-in layer that need no file: joining a
// directory and a name.

#include "platform/filesystem.h"

#include <QTest>

// Feeds a table of directory and name pairs to the global joinPath and compares each result with
// the path written in its row. Qt Test calls joinPath_data first and then joinPath once per row,
// so a new case needs only a new row.
class FileSystem : public QObject {
    Q_OBJECT

private slots:
    void joinPath_data();
    void joinPath();
};

void FileSystem::joinPath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("directory without '/'") << "/opt/kelvo"
                                           << "KELVO.HLP"
                                           << "/opt/kelvo/KELVO.HLP";
    QTest::newRow("directory ending in '/'") << "/opt/kelvo/"
                                             << "KELVO.HLP"
                                             << "/opt/kelvo/KELVO.HLP";
    QTest::newRow("root, no doubled '/'") << "/"
                                          << "kelvo.hlp"
                                          << "/kelvo.hlp";
    QTest::newRow("empty directory is the root") << ""
                                                 << "kelvo.hlp"
                                                 << "/kelvo.hlp";
    // The directory already ends in '/', so none is put in: "/opt//" and "a" give "/opt//a".
    // Tidying the path to "/opt/a" would fail here.
    QTest::newRow("only one trailing '/' is looked at") << "/opt//"
                                                        << "a"
                                                        << "/opt//a";
}

void FileSystem::joinPath()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The leading :: picks the free function; the bare name would find this slot, which takes no
    // arguments.
    QCOMPARE(::joinPath(dir, name), expected);
}

QTEST_GUILESS_MAIN(FileSystem)
#include "tst_filesystem.moc"
