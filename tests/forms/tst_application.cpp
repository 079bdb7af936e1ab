// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds its own files: the installed layout beside bin/
// first, then the executable's own directory, and nowhere else.

#include "forms/application.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class ApplicationFiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void programFilesAreFoundInTwoPlaces_data();
    void programFilesAreFoundInTwoPlaces();
    void currentDirectoryIsNeverLookedIn();
};

void ApplicationFiles::cleanup()
{
    App().setPathForTesting(QString(), QString());
    App().setInstalledName(QString());
}

// A prefix with bin/ (the executable's directory) and, as each row has them,
// the program's files in share/kelvo/, lib/kelvo/ and bin/.
void ApplicationFiles::programFilesAreFoundInTwoPlaces_data()
{
    QTest::addColumn<QStringList>("files");  // relative to the prefix
    QTest::addColumn<QString>("installedName");
    QTest::addColumn<QString>("expectedData");     // the directory, relative to the prefix
    QTest::addColumn<QString>("expectedLibrary");  // the same for the library
    const QStringList installed{"share/kelvo/KELVO.HLP", "lib/kelvo/libctl3d.so"};
    const QStringList buildTree{"bin/KELVO.HLP", "bin/libctl3d.so"};
    QTest::newRow("installed") << installed << "kelvo"
                               << "share/kelvo"
                               << "lib/kelvo";
    QTest::newRow("build tree") << buildTree << "kelvo"
                                << "bin"
                                << "bin";
    QTest::newRow("both: the installed copy wins") << installed + buildTree << "kelvo"
                                                   << "share/kelvo"
                                                   << "lib/kelvo";
    QTest::newRow("installed, other case") << QStringList{"share/kelvo/kelvo.hlp", "lib/kelvo/LIBCTL3D.SO"} << "kelvo"
                                           << "share/kelvo"
                                           << "lib/kelvo";
    QTest::newRow("one of each place") << QStringList{"share/kelvo/KELVO.HLP", "bin/libctl3d.so"} << "kelvo"
                                       << "share/kelvo"
                                       << "bin";
    QTest::newRow("missing, installed directories there") << QStringList{"share/kelvo/", "lib/kelvo/"} << "kelvo"
                                                          << "share/kelvo"
                                                          << "lib/kelvo";
    QTest::newRow("missing everywhere") << QStringList{} << "kelvo"
                                        << "bin"
                                        << "bin";
    QTest::newRow("a directory by the file's name") << QStringList{"share/kelvo/KELVO.HLP/", "bin/KELVO.HLP"} << "kelvo"
                                                    << "bin"
                                                    << "bin";
    QTest::newRow("no installed name: beside the executable only") << installed << QString() << "bin"
                                                                   << "bin";
    QTest::newRow("another program's files") << QStringList{"share/other/KELVO.HLP"} << "kelvo"
                                             << "bin"
                                             << "bin";
}

void ApplicationFiles::programFilesAreFoundInTwoPlaces()
{
    QFETCH(QStringList, files);
    QFETCH(QString, installedName);
    QFETCH(QString, expectedData);
    QFETCH(QString, expectedLibrary);
    const QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    for (const QString& file : files) {
        if (file.endsWith(u'/'))
            QVERIFY(QDir(prefix.path()).mkpath(file));
        else {
            QVERIFY(QDir(prefix.path()).mkpath(QFileInfo(file).path()));
            writeBytes(prefix.filePath(file), "x");
        }
    }
    App().setPathForTesting(prefix.filePath(QStringLiteral("bin")), QStringLiteral("kelvo"));
    App().setInstalledName(installedName);

    QCOMPARE(App().dataDir(QStringLiteral("KELVO.HLP")), prefix.filePath(expectedData));
    QCOMPARE(App().libraryDir(QStringLiteral("libctl3d.so")), prefix.filePath(expectedLibrary));
}

void ApplicationFiles::currentDirectoryIsNeverLookedIn()
{
    const QTemporaryDir prefix;
    const QTemporaryDir current;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    writeBytes(current.filePath(QStringLiteral("KELVO.HLP")), "x");
    QVERIFY(QDir(current.path()).mkpath(QStringLiteral("share/kelvo")));
    writeBytes(current.filePath(QStringLiteral("share/kelvo/KELVO.HLP")), "x");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    App().setPathForTesting(prefix.filePath(QStringLiteral("bin")), QStringLiteral("kelvo"));
    App().setInstalledName(QStringLiteral("kelvo"));

    const QString found = App().dataDir(QStringLiteral("KELVO.HLP"));
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(found, prefix.filePath(QStringLiteral("bin")));
}

QTEST_GUILESS_MAIN(ApplicationFiles)
#include "tst_application.moc"
