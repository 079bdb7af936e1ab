// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the Windows directory is, how GetWindowsDirectory hands it over, and
// how a missing one is made.

#include "platform/errnotext.h"
#include "platform/windowsdirectory.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>

namespace {

void setOrUnset(const char* name, const QString& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void makeDirectory(const QString& path, int mode)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

}  // namespace

class WindowsDirectory : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void bufferTooSmall();
    void missingDirectoriesAreMade_data();
    void missingDirectoriesAreMade();
    void failureKeepsItsReason_data();
    void failureKeepsItsReason();
};

void WindowsDirectory::lookup_data()
{
    QTest::addColumn<QString>("kelvoWindir");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    const QString home = QStringLiteral("/home/user");
    QTest::newRow("KELVO_WINDIR first") << "/srv/win"
                                        << "/xdg"
                                        << "/srv/win";
    QTest::newRow("trailing slashes dropped") << "/srv/win//" << QString() << "/srv/win";
    QTest::newRow("root stays root") << "/" << QString() << "/";
    QTest::newRow("empty KELVO_WINDIR ignored") << ""
                                                << "/xdg"
                                                << "/xdg/kelvo";
    QTest::newRow("XDG_CONFIG_HOME") << QString() << "/xdg/"
                                     << "/xdg/kelvo";
    QTest::newRow("relative XDG_CONFIG_HOME ignored") << QString() << "xdg" << home + "/.config/kelvo";
    QTest::newRow("home config") << QString() << QString() << home + "/.config/kelvo";
    QTest::newRow("relative KELVO_WINDIR made absolute") << "win" << QString() << QDir::currentPath() + "/win";
}

void WindowsDirectory::lookup()
{
    QFETCH(QString, kelvoWindir);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, expected);
    setOrUnset("KELVO_WINDIR", kelvoWindir);
    setOrUnset("XDG_CONFIG_HOME", xdgConfigHome);
    qputenv("HOME", "/home/user");

    QCOMPARE(windowsDirectoryPath(), expected);
    QString buffer;
    QCOMPARE(GetWindowsDirectory(buffer, 145), int(expected.size()));
    QCOMPARE(buffer, expected);
}

void WindowsDirectory::bufferTooSmall()
{
    qputenv("KELVO_WINDIR", "/srv/win");
    QString buffer = QStringLiteral("old");
    QCOMPARE(GetWindowsDirectory(buffer, 8), 9);
    QCOMPARE(buffer, QStringLiteral("old"));
    QCOMPARE(GetWindowsDirectory(buffer, 9), 8);
    QCOMPARE(buffer, QStringLiteral("/srv/win"));
}

void WindowsDirectory::missingDirectoriesAreMade_data()
{
    QTest::addColumn<QString>("existing");  // what is there beforehand, mode 0751
    QTest::addColumn<int>("umask");
    QTest::addColumn<QStringList>("made");  // each then 0700
    QTest::newRow("nothing there") << QString() << 022 << QStringList{"a", "a/b", "a/b/kelvo"};
    QTest::newRow("a parent there, its mode kept") << "a" << 022 << QStringList{"a/b", "a/b/kelvo"};
    QTest::newRow("the directory there, its mode kept") << "a/b/kelvo" << 022 << QStringList();
    QTest::newRow("a umask without the owner's bits") << QString() << 0277 << QStringList{"a", "a/b", "a/b/kelvo"};
}

void WindowsDirectory::missingDirectoriesAreMade()
{
    QFETCH(QString, existing);
    QFETCH(int, umask);
    QFETCH(QStringList, made);
    const QTemporaryDir root;
    if (!existing.isEmpty())
        makeDirectory(root.filePath(existing), 0751);
    qputenv("KELVO_WINDIR", QFile::encodeName(root.filePath(QStringLiteral("a/b/kelvo/"))));
    const mode_t previous = ::umask(mode_t(umask));
    const Result<> state = ensureWindowsDirectory();
    ::umask(previous);
    QVERIFY2(state.has_value(), qPrintable(state.error_or(QString())));
    QVERIFY(state.error_or(QString()).isEmpty());
    for (const QString& dir : made)
        QCOMPARE(modeOf(root.filePath(dir)), 0700);
    if (!existing.isEmpty())
        QCOMPARE(modeOf(root.filePath(existing)), 0751);
    QCOMPARE(modeOf(root.path()), 0700);
}

void WindowsDirectory::failureKeepsItsReason_data()
{
    QTest::addColumn<QString>("blocked");  // what cannot be made, under the test's directory
    QTest::addColumn<QString>("error");
    QTest::newRow("parent read-only") << "ro/kelvo" << errnoText(EACCES);
    QTest::newRow("a file in the way") << "file" << errnoText(EEXIST);
}

// What cannot be made is named in the reason, and nothing is made under it.
void WindowsDirectory::failureKeepsItsReason()
{
    QFETCH(QString, blocked);
    QFETCH(QString, error);
    const QTemporaryDir root;
    makeDirectory(root.path(), 0755);  // so that another user may look inside
    makeDirectory(root.filePath(QStringLiteral("ro")), 0555);
    writeBytes(root.filePath(QStringLiteral("file")), "not a directory");
    qputenv("KELVO_WINDIR", QFile::encodeName(root.filePath(blocked + QStringLiteral("/sub"))));
    Result<> state;
    {
        const UnprivilegedFileAccess asUser;
        state = ensureWindowsDirectory();
    }
    QVERIFY(!state.has_value());
    QVERIFY(!state);
    QCOMPARE(state.error(), root.filePath(blocked) + QStringLiteral(": ") + error);
    QVERIFY(!QFileInfo(root.filePath(blocked)).isDir());
}

QTEST_GUILESS_MAIN(WindowsDirectory)
#include "tst_windowsdirectory.moc"
