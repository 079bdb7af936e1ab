// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A profile write either happens whole or not at all: failures return 0 and
// leave the old file byte for byte; concurrent writers lose nothing.

#include "platform/errnotext.h"
#include "platform/profile/profile.h"
#include "platform/windowsdirectory.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A bare name with no directory, so it resolves in the Windows directory that each test sets up.
const QString iniName = QStringLiteral("TEST.INI");
// 21 bytes with CRLF line ends and a comment line, so a writer that normalises line ends or drops
// comments shows up in a byte comparison. The file-size tests build their limits on this length.
const QByteArray original = QByteArrayLiteral("[d]\r\nk=1\r\n; keep me\r\n");

// Writes to section [d] of TEST.INI and passes on the API's result: 1 for success, 0 for failure.
int writeKey(const QString& key, const QString& value)
{
    return WritePrivateProfileString(QStringLiteral("d"), key, value, iniName);
}

// Lists temporaries that a write left behind. The second pattern is needed because in a name like
// .TEST.INI.kelvo-Ab12Cd a hyphen, not a dot, stands before the last six characters. Such names
// start with a dot, so QDir::Hidden is needed to see them.
QStringList leftoverTemporaries(const QString& dir)
{
    return QDir(dir).entryList(QStringList{QStringLiteral(".*.??????"), QStringLiteral(".*.kelvo-??????")},
                               QDir::Files | QDir::Hidden);
}

// QDir::System brings in FIFOs and links whose target is missing, which QDir otherwise leaves out.
// The order by name lets callers compare with a sorted list.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray nativePath(const QDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QLatin1String(name)));
}

// Follows symbolic links, so for a link the result describes its target. A path that cannot be
// examined gives a zeroed structure instead of an error.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The same number as the user and group ids spelled out for setpriv below; the two must stay equal
// for the planted links to count as this user's.
constexpr uid_t nobody = 65534;

// Makes the link as the unprivileged user would, through setpriv.
bool plantLinkAsNobody(const QString& target, const QString& link)
{
    // A link belongs to whoever creates it, so one made by the test itself as root would be
    // root's. QProcess::execute gives a negative number when setpriv cannot be started, so a
    // missing tool returns false too.
    return QProcess::execute(QStringLiteral("setpriv"),
                             {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QStringLiteral("ln"), QStringLiteral("-s"), target,
                              link}) == 0;
}

// What a write may have changed about a file: its identity, size, owner,
// mode and times; none of it differs from before.
bool sameFile(const struct stat& a, const struct stat& b)
{
    // The inode reveals a file replaced by rename even when the new one holds the same bytes, and
    // the nanoseconds reveal a rewrite within the same second.
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_uid == b.st_uid && a.st_mode == b.st_mode &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

// Qt Test runs each private slot as a test, and calls a slot ending in _data first to supply the
// rows of the test it is named after. Each test builds its own directories, so none depends on
// files from another.
class ProfileSafety : public QObject {
    Q_OBJECT

private slots:
    void failedWritesLeaveTheFile_data();
    void failedWritesLeaveTheFile();
    void failedWritesSayWhy_data();
    void failedWritesSayWhy();
    void fileTooLargeForTheDisk();
    void unchangedValueDoesNotTouchTheFile();
    void permissionsKept();
    void symlinkWrittenThrough();
    void windowsDirectoryCreatedPrivate();
    void concurrentWritersLoseNothing();
    void writeKilledMidwayLeavesNothingForLong();
    void onlyKelvosOwnStaleTemporariesRemoved();
    void readOnlyForEveryUser_data();
    void readOnlyForEveryUser();
    void foreignLinksNotFollowed_data();
    void foreignLinksNotFollowed();
    void ownRegularFileOfAUserKept();
};

// Each row takes away one permission and leaves the other generous: with a 0777 directory, a
// failure can come from the file's mode alone. The column "readable" says whether a read should
// still find k=1.
void ProfileSafety::failedWritesLeaveTheFile_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("dirMode");
    QTest::addColumn<bool>("readable");
    QTest::newRow("read-only directory") << 0644 << 0555 << true;
    QTest::newRow("unreadable file") << 0200 << 0777 << false;
    QTest::newRow("read-only file") << 0444 << 0777 << true;
}

void ProfileSafety::failedWritesLeaveTheFile()
{
    QFETCH(int, fileMode);
    QFETCH(int, dirMode);
    QFETCH(bool, readable);
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, original);
    ::chmod(QFile::encodeName(path).constData(), fileMode);
    ::chmod(QFile::encodeName(windows.path()).constData(), dirMode);
    {
        // Limits the reduced privilege to this block. The modes can be restored after it ends, and
        // must be before the bytes are read back, since a file left at 0200 is unreadable to an
        // ordinary owner.
        const UnprivilegedFileAccess asUser;
        // One write replaces an existing key and the other adds a new one, so both kinds of edit
        // have to fail.
        QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("2")), 0);
        QCOMPARE(writeKey(QStringLiteral("new"), QStringLiteral("2")), 0);
        // 7 is the default passed in, so an unreadable file reads as 7, while the other rows still
        // give the stored 1.
        QCOMPARE(GetPrivateProfileInt(QStringLiteral("d"), QStringLiteral("k"), 7, iniName), readable ? 1 : 7);
    }
    ::chmod(QFile::encodeName(windows.path()).constData(), 0700);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QCOMPARE(readBytes(path), original);
    QCOMPARE(leftoverTemporaries(windows.path()), QStringList());
}

// How each failing write is set up in its own Windows directory.
enum class Setup { Plain, ReadOnlyFile, UnreadableFile, ReadOnlyDirectory, DirectoryInTheWay, WindowsDirUnmakable };

// Each row holds a setup, the arguments of one write and the exact reason expected. Reasons that
// come from the system end in errnoText() of the errno value, so the rows do not depend on its
// wording.
void ProfileSafety::failedWritesSayWhy_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("bytes");  // TEST.INI's bytes (Plain and the file modes only)
    QTest::addColumn<ProfileText>("section");
    QTest::addColumn<ProfileText>("key");
    QTest::addColumn<QString>("fileName");  // "%w" stands for the Windows directory
    QTest::addColumn<QString>("reason");    // "%p" for TEST.INI's path, "%w" as above
    const ProfileText d = QStringLiteral("d");
    const ProfileText k = QStringLiteral("k");
    QTest::newRow("no file named") << Setup::Plain << original << d << k << QString()
                                   << QStringLiteral("no profile file named");
    // A default ProfileText means that no text was given at all, which differs from an empty name.
    QTest::newRow("no section") << Setup::Plain << original << ProfileText() << k << iniName
                                << QStringLiteral("no section named");
    QTest::newRow("']' in the section") << Setup::Plain << original << ProfileText(QStringLiteral("a]b")) << k
                                        << iniName << QStringLiteral("\"a]b\" cannot be a section name");
    // Written out, key "a=b" with value "2" would give the line a=b=2, the same as key "a" with
    // value "b=2".
    QTest::newRow("'=' in the key") << Setup::Plain << original << d << ProfileText(QStringLiteral("a=b")) << iniName
                                    << QStringLiteral("\"a=b\" cannot be a key name");
    QTest::newRow("read-only file") << Setup::ReadOnlyFile << original << d << k << iniName
                                    << QStringLiteral("%p: the file is read-only");
    QTest::newRow("unreadable file") << Setup::UnreadableFile << original << d << k << iniName
                                     << QStringLiteral("%p: Cannot open the file: ") + errnoText(EACCES);
    QTest::newRow("read-only directory") << Setup::ReadOnlyDirectory << original << d << k << iniName
                                         << QStringLiteral("%p: cannot make a temporary file beside it: ") +
                                                errnoText(EACCES);
    QTest::newRow("a directory in the way")
        << Setup::DirectoryInTheWay << QByteArray() << d << k << iniName << QStringLiteral("%p: Not a regular file");
    // A directory named explicitly in the file name is not created on demand, unlike the Windows
    // directory itself (see windowsDirectoryCreatedPrivate).
    QTest::newRow("its directory missing")
        << Setup::Plain << original << d << k << QStringLiteral("%w/missing/TEST.INI")
        << QStringLiteral("cannot open the directory %w/missing to lock it: ") + errnoText(ENOENT);
    // The Windows directory is set to %w/file/windows while %w/file is a regular file. Making the
    // parent directory therefore meets an existing name, hence EEXIST and a reason naming %w/file.
    QTest::newRow("Windows directory under a file")
        << Setup::WindowsDirUnmakable << original << d << k << iniName
        << QStringLiteral("cannot make the Windows directory: %w/file: ") + errnoText(EEXIST);
    // あ in code page 932; U+1F600 has no code there.
    QTest::newRow("a value the file's encoding cannot hold")
        << Setup::Plain << QByteArray("[d]\r\nk=\x82\xa0\r\n") << d << ProfileText(QStringLiteral("emoji")) << iniName
        << QStringLiteral("%p: the file's encoding, code page 932 (Shift-JIS), cannot hold the text");
}

// The write returns 0, as the program sees it; the reason comes back with it
// (and reaches the observer) and names what stood in the way.
void ProfileSafety::failedWritesSayWhy()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(ProfileText, section);
    QFETCH(ProfileText, key);
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    const QByteArray nativeDir = QFile::encodeName(windows.path());
    if (setup == Setup::DirectoryInTheWay)
        QVERIFY(QDir(windows.path()).mkdir(iniName));
    else
        writeBytes(path, bytes);
    if (setup == Setup::ReadOnlyFile)
        ::chmod(QFile::encodeName(path).constData(), 0444);
    // The directory is opened to 0777 so that the unprivileged user gets as far as the file, and
    // the failure is the file's own.
    if (setup == Setup::UnreadableFile) {
        ::chmod(QFile::encodeName(path).constData(), 0200);
        ::chmod(nativeDir.constData(), 0777);
    }
    // The reverse case: the file is writable by everyone, so what fails is making the temporary in
    // the 0555 directory.
    if (setup == Setup::ReadOnlyDirectory) {
        ::chmod(QFile::encodeName(path).constData(), 0666);
        ::chmod(nativeDir.constData(), 0555);
    }
    // Replaces the directory set for this test after TEST.INI was written to the old place. The
    // check at the end then shows that the old file was not touched either.
    if (setup == Setup::WindowsDirUnmakable) {
        writeBytes(windows.filePath(QStringLiteral("file")), "x");
        qputenv("KELVO_WINDIR", QFile::encodeName(windows.filePath(QStringLiteral("file/windows"))));
    }
    // Fills in the placeholders now that the temporary path is known: "%w/missing/TEST.INI"
    // becomes that path under this test's directory. Rows without a placeholder stay as they are.
    fileName.replace(QLatin1String("%w"), windows.path());
    reason.replace(QLatin1String("%p"), path).replace(QLatin1String("%w"), windows.path());
    // The rows have no value column, so the key "emoji" marks the one that needs a character
    // outside code page 932. The test for a key comes first because a ProfileText may hold none.
    const QString value = key && *key == QLatin1String("emoji") ? QStringLiteral("\U0001F600") : QStringLiteral("2");

    // Has to exist before the write, so that it is there to record it.
    RecordingProfileWrites writes;
    ProfileWrite write;
    {
        // Permissions mean the same to root only without its privilege.
        std::optional<UnprivilegedFileAccess> asUser;
        // Only these two setups depend on permission checks that root bypasses. A file without
        // write bits is refused whoever writes, so ReadOnlyFile needs no change of user. The
        // optional lets the guard be conditional and still last until the block ends.
        if (setup == Setup::UnreadableFile || setup == Setup::ReadOnlyDirectory)
            asUser.emplace();
        write = writePrivateProfileStringWithReason(section, key, value, fileName);
    }
    ::chmod(nativeDir.constData(), 0700);
    QCOMPARE(write.result, 0);
    QCOMPARE(write.reason, reason);
    // One failed write makes exactly one report, with the same reason that the caller got.
    QCOMPARE(writes.writes.size(), 1);
    QCOMPARE(writes.writes.first().reason, reason);
    // With a directory in the way there are no bytes to compare. Elsewhere the file gets mode 0600
    // first, because it may still be 0200 from the setup.
    if (setup != Setup::DirectoryInTheWay) {
        ::chmod(QFile::encodeName(path).constData(), 0600);
        QCOMPARE(readBytes(path), bytes);
    }
}

void ProfileSafety::fileTooLargeForTheDisk()
{
    // A file-size limit makes the write fail the way a full disk does.
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, original);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the code
    // under test can then handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit is 21 + 4 = 25 bytes, while the new content needs over 120: the old 21 plus
    // "long=" and 100 characters. Only the soft limit is lowered, so it can be raised again
    // afterwards.
    small.rlim_cur = original.size() + 4;
    setrlimit(RLIMIT_FSIZE, &small);
    const ProfileWrite write = writePrivateProfileStringWithReason(QStringLiteral("d"), QStringLiteral("long"),
                                                                   QString(100, QLatin1Char('x')), iniName);
    // Limit and handler are put back before the first comparison, because a failed QCOMPARE
    // returns from the function at once and would leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(write.result, 0);
    QCOMPARE(write.reason, path + QStringLiteral(": cannot write the temporary file: ") + errnoText(EFBIG));
    QCOMPARE(readBytes(path), original);
    // A writer that survives its failure removes its own temporary; one that is killed cannot,
    // which writeKilledMidwayLeavesNothingForLong covers.
    QCOMPARE(leftoverTemporaries(windows.path()), QStringList());
}

void ProfileSafety::unchangedValueDoesNotTouchTheFile()
{
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, original);
    const struct stat before = statOf(path);
    // "K" matches the stored "k" whatever its case, and the value is already 1. The write reports
    // success, yet the same inode and times show that nothing was replaced or rewritten.
    QCOMPARE(writeKey(QStringLiteral("K"), QStringLiteral("1")), 1);
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A file that is replaced through a temporary takes on the temporary's mode unless the old one is
// carried over. The mask 07777 drops the file-type bits from st_mode, so the comparison sees
// permissions alone.
void ProfileSafety::permissionsKept()
{
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, original);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("2")), 1);
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0640));
    QCOMPARE(leftoverTemporaries(windows.path()), QStringList());
}

// Renaming a temporary onto the link's own path would turn the link into a regular file and leave
// the target stale. So the test checks both that the link is still a link and that the target has
// k=2, with its line ends and comment line intact.
void ProfileSafety::symlinkWrittenThrough()
{
    const TemporaryWindowsDir windows;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("real.ini"));
    writeBytes(target, original);
    const QString link = windows.filePath(iniName);
    QVERIFY(QFile::link(target, link));

    QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("2")), 1);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray(original).replace("k=1", "k=2"));
}

// Uses a plain temporary directory as the base, because here the Windows directory must not exist
// yet. Both levels, config and kelvo, are missing at the start.
void ProfileSafety::windowsDirectoryCreatedPrivate()
{
    QTemporaryDir base;
    const QString dir = base.filePath(QStringLiteral("config/kelvo"));
    qputenv("KELVO_WINDIR", QFile::encodeName(dir));
    QVERIFY(!QFileInfo::exists(dir));
    QString buffer;
    // A read comes first, to show that looking up a key does not create the directory; the write
    // after it does.
    GetPrivateProfileString(QStringLiteral("d"), QStringLiteral("k"), QString(), buffer, 10, iniName);
    QVERIFY2(!QFileInfo::exists(dir), "reading creates nothing");
    QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("1")), 1);
    QCOMPARE(statOf(dir).st_mode & 07777, mode_t(0700));
    // A new file gets plain \n line ends, whereas an existing file such as the sample keeps its
    // \r\n.
    QCOMPARE(readBytes(dir + QStringLiteral("/TEST.INI")), QByteArray("[d]\nk=1\n"));
    qunsetenv("KELVO_WINDIR");
}

// Two processes each add 200 keys of their own, w0_0 to w0_199 and w1_0 to w1_199, to one file. If
// reading, changing and replacing were not one locked step, a writer could put back a copy that
// lacks the other's latest key. The test does not put a TEST.INI in place first, so the race
// covers its creation too.
void ProfileSafety::concurrentWritersLoseNothing()
{
    const TemporaryWindowsDir windows;
    constexpr int writers = 2;
    constexpr int rounds = 200;
    pid_t children[writers];
    for (int w = 0; w < writers; ++w) {
        children[w] = fork();
        if (children[w] == 0) {
            bool ok = true;
            for (int i = 0; i < rounds; ++i) {
                const QString key = QStringLiteral("w%1_%2").arg(w).arg(i);
                // The write stands before "&& ok", so the rounds go on after a failure while the
                // failure is still remembered.
                ok = writeKey(key, QString::number(i)) == 1 && ok;
            }
            // _exit skips destructors and exit handlers. A normal return would let the child
            // delete the directory it shares with its parent and go on running tests.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < rounds; ++i) {
            const QString key = QStringLiteral("w%1_%2").arg(w).arg(i);
            // The default of -1 is no stored value, as those run from 0 to 199, so a lost key
            // cannot pass for a written one.
            QCOMPARE(GetPrivateProfileInt(QStringLiteral("d"), key, -1, iniName), i);
        }
    }
}

void ProfileSafety::writeKilledMidwayLeavesNothingForLong()
{
    // The file-size limit's signal ends a writer between its temporary's
    // creation and the rename, as kill -9 would.
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, original);
    const pid_t child = fork();
    if (child == 0) {
        // The default action of SIGXFSZ also dumps core, so a core size of zero keeps a dump from
        // being left behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The child inherits the parent's signal settings, and an ignored SIGXFSZ would turn the
        // kill into an ordinary EFBIG failure.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{rlim_t(original.size() + 4), rlim_t(original.size() + 4)};
        setrlimit(RLIMIT_FSIZE, &small);
        (void)writeKey(QStringLiteral("long"), QString(100, QLatin1Char('x')));
        // Reached only if the signal did not end the child; the WIFSIGNALED check in the parent
        // then fails.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    QCOMPARE(readBytes(path), original);
    // The dead writer could not clean up, so exactly one temporary remains. This also proves that
    // the child got as far as creating it.
    QCOMPARE(leftoverTemporaries(windows.path()).size(), 1);

    // The next write to the same file sweeps the leftover away. It was made moments before, so
    // removal does not wait for it to reach some age.
    QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("2")), 1);
    QCOMPARE(leftoverTemporaries(windows.path()), QStringList());
    QCOMPARE(readBytes(path), QByteArray(original).replace("k=1", "k=2"));
}

void ProfileSafety::onlyKelvosOwnStaleTemporariesRemoved()
{
    const TemporaryWindowsDir windows;
    const QDir dir(windows.path());
    writeBytes(windows.filePath(iniName), original);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    writeBytes(target, "keep");

    // The form that counts as a leftover of TEST.INI: a dot, the file's name, ".kelvo-" and six
    // letters or digits.
    const QStringList stale{QStringLiteral(".TEST.INI.kelvo-Ab12Cd"), QStringLiteral(".TEST.INI.kelvo-zz09ZZ")};
    for (const QString& name : stale)
        writeBytes(windows.filePath(name), "[d]\r\nk=");
    // Each name misses that form in one respect: another file's name, different case, five
    // characters, seven characters, no leading dot, a dot within the six, and no "kelvo-".
    const QStringList lookAlikes{
        QStringLiteral(".OTHER.INI.kelvo-Ab12Cd"), QStringLiteral(".test.ini.kelvo-Ab12Cd"),
        QStringLiteral(".TEST.INI.kelvo-Ab12C"),   QStringLiteral(".TEST.INI.kelvo-Ab12Cde"),
        QStringLiteral("TEST.INI.kelvo-Ab12Cd"),   QStringLiteral(".TEST.INI.kelvo-Ab.2Cd"),
        QStringLiteral(".TEST.INI.Ab12Cd"),
    };
    for (const QString& name : lookAlikes)
        writeBytes(windows.filePath(name), "keep");
    // The link, directory and FIFO have fitting names but are not regular files, so they have to
    // stay.
    QVERIFY(QFile::link(target, windows.filePath(QStringLiteral(".TEST.INI.kelvo-LINK00"))));
    QVERIFY(dir.mkdir(QStringLiteral(".TEST.INI.kelvo-DIR000")));
    QCOMPARE(::mkfifo(nativePath(dir, ".TEST.INI.kelvo-FIFO00").constData(), 0600), 0);
    // Everything that should outlive the write. The two stale names are left out, so comparing the
    // whole directory with this list also proves that they were removed.
    QStringList kept =
        lookAlikes + QStringList{QStringLiteral(".TEST.INI.kelvo-LINK00"), QStringLiteral(".TEST.INI.kelvo-DIR000"),
                                 QStringLiteral(".TEST.INI.kelvo-FIFO00"), iniName};
    // Giving a file to another user takes root. For anyone else this part is skipped and the rest
    // still runs.
    if (geteuid() == 0) {
        const QString foreign = QStringLiteral(".TEST.INI.kelvo-nobody");
        writeBytes(windows.filePath(foreign), "keep");
        QCOMPARE(::chown(nativePath(dir, ".TEST.INI.kelvo-nobody").constData(), 65534, 65534), 0);
        kept.append(foreign);
    }

    QCOMPARE(writeKey(QStringLiteral("k"), QStringLiteral("2")), 1);
    kept.sort();
    QCOMPARE(entries(windows.path()), kept);
    // Neither the link nor what it points to may be affected by the sweep.
    QCOMPARE(readBytes(target), QByteArray("keep"));
    QCOMPARE(readBytes(windows.filePath(lookAlikes.first())), QByteArray("keep"));
}

// The row whose value is "1" asks for what the file already holds. In a writable file that
// succeeds without a change, but here it must still return 0. The 0555 row shows that execute bits
// do not count as permission to write.
void ProfileSafety::readOnlyForEveryUser_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("value");
    const QString winIni = QStringLiteral("WIN.INI");
    const QString dorun = QStringLiteral("Dorun.ini");
    QTest::newRow("WIN.INI r--r--r--") << winIni << 0444 << false << QStringLiteral("2");
    QTest::newRow("Dorun.ini r--------") << dorun << 0400 << false << QStringLiteral("2");
    QTest::newRow("no permission bits") << dorun << 0000 << false << QStringLiteral("2");
    QTest::newRow("executable, not writable") << winIni << 0555 << false << QStringLiteral("2");
    QTest::newRow("value already there") << winIni << 0444 << false << QStringLiteral("1");
    QTest::newRow("symlink to a read-only file") << dorun << 0444 << true << QStringLiteral("2");
}

void ProfileSafety::readOnlyForEveryUser()
{
    // Run as root, this is the case that matters: root may write anything,
    // but a file with no write bit is still the user's "read-only" mark.
    QFETCH(QString, fileName);
    QFETCH(int, mode);
    QFETCH(bool, throughLink);
    QFETCH(QString, value);
    const TemporaryWindowsDir windows;
    QTemporaryDir elsewhere;
    // The real file, which lies outside the Windows directory in the link row. Mode and bytes are
    // checked on it, so the target's write bits decide, not the link's.
    const QString path = throughLink ? elsewhere.filePath(fileName) : windows.filePath(fileName);
    writeBytes(path, original);
    if (throughLink)
        QVERIFY(QFile::link(path, windows.filePath(fileName)));
    ::chmod(QFile::encodeName(path).constData(), mode);

    const QString section = QStringLiteral("d");
    const bool winIni = fileName == QStringLiteral("WIN.INI");
    // WriteProfileString takes no file name and works on WIN.INI, so both entry points have to
    // honour the mark.
    QCOMPARE(winIni ? WriteProfileString(section, QStringLiteral("k"), value)
                    : WritePrivateProfileString(section, QStringLiteral("k"), value, fileName),
             0);
    QCOMPARE(winIni ? WriteProfileString(section, QStringLiteral("new"), value)
                    : WritePrivateProfileString(section, QStringLiteral("new"), value, fileName),
             0);
    // Checked before the chmod below overwrites the mode: a refused write must not have changed
    // it.
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(mode));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QCOMPARE(readBytes(path), original);
    QCOMPARE(leftoverTemporaries(windows.path()), QStringList());
}

// Who made the link in the Windows directory, and where it points.
enum class Planted {
    // The other user's link in users/ points to roots/victim, a file of root's.
    UsersLinkToRootsFile,
    // The target roots/new does not exist, so following the link would create a file in root's
    // directory.
    UsersLinkToNothing,
    // Here the link is root's, but the victim in roots/ has been given to the other user.
    OwnLinkToUsersFile,
    // Link and victim are both root's, but the victim lies in users/, a directory the other user
    // can change.
    OwnLinkIntoUsersDirectory,
    // users/windows is itself a link to roots/, and the file reached through it is an ordinary
    // one.
    UsersDirectoryLinkToRootsDirectory,
};

void ProfileSafety::foreignLinksNotFollowed_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("why");
    const QString dorun = QStringLiteral("Dorun.ini");
    const QString winIni = QStringLiteral("WIN.INI");
    const QString foreignLink = QStringLiteral("belongs to another user");
    QTest::newRow("user's Dorun.ini link to root's file") << Planted::UsersLinkToRootsFile << dorun << foreignLink;
    QTest::newRow("user's WIN.INI link to root's file") << Planted::UsersLinkToRootsFile << winIni << foreignLink;
    QTest::newRow("user's link to no file") << Planted::UsersLinkToNothing << dorun << foreignLink;
    QTest::newRow("own link to the user's file")
        << Planted::OwnLinkToUsersFile << dorun << QStringLiteral("names another user's file");
    QTest::newRow("own link into the user's directory")
        << Planted::OwnLinkIntoUsersDirectory << winIni << QStringLiteral("names a file in another user's directory");
    // "%u" stands for the user's directory.
    QTest::newRow("user's Windows directory a link to root's")
        << Planted::UsersDirectoryLinkToRootsDirectory << dorun
        << QStringLiteral("%u/windows on the way to the file belongs to another user");
}

// Root with a user's Windows directory (su without -, sudo -E) writes only
// through links that are root's own, to root's own files in directories no
// one else can change; anything else fails and leaves every file alone.
void ProfileSafety::foreignLinksNotFollowed()
{
    QFETCH(Planted, planted);
    QFETCH(QString, fileName);
    QFETCH(QString, why);
    if (geteuid() != 0)
        QSKIP("planting another user's links needs root");
    QTemporaryDir base;
    const QDir root(base.path());
    QVERIFY(root.mkdir(QStringLiteral("users")) && root.mkdir(QStringLiteral("roots")));
    const QString users = root.filePath(QStringLiteral("users"));
    const bool throughDirectory = planted == Planted::UsersDirectoryLinkToRootsDirectory;
    // Where the real file lies. In the directory case it has to carry the profile's own name,
    // since it is reached as users/windows/Dorun.ini with no link in the file's place.
    const QString victim = root.filePath(planted == Planted::OwnLinkIntoUsersDirectory ? QStringLiteral("users/victim")
                                         : throughDirectory ? QStringLiteral("roots/") + fileName
                                                            : QStringLiteral("roots/victim"));
    const QString missing = root.filePath(QStringLiteral("roots/new"));
    // QTemporaryDir makes its directory with mode 0700, so it is opened to 0755 next; otherwise
    // the unprivileged ln could not pass through it.
    writeBytes(victim, original);
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    // Lets the other user create links in users/, while roots/ stays root's.
    QCOMPARE(::chown(QFile::encodeName(users).constData(), nobody, nobody), 0);
    if (planted == Planted::OwnLinkToUsersFile)
        QCOMPARE(::chown(QFile::encodeName(victim).constData(), nobody, nobody), 0);
    // The link planted: in the file's place, or in the Windows directory's.
    const QString link = users + (throughDirectory ? QStringLiteral("/windows") : QLatin1Char('/') + fileName);
    const QString windowsDir = throughDirectory ? link : users;
    if (throughDirectory)
        QVERIFY(plantLinkAsNobody(root.filePath(QStringLiteral("roots")), link));
    else if (planted == Planted::UsersLinkToRootsFile || planted == Planted::UsersLinkToNothing)
        QVERIFY(plantLinkAsNobody(planted == Planted::UsersLinkToNothing ? missing : victim, link));
    else
        QVERIFY(QFile::link(victim, link));
    // Taken after the chown above, which would otherwise show up as a difference made by the
    // write.
    const struct stat before = statOf(victim);
    qputenv("KELVO_WINDIR", QFile::encodeName(windowsDir));

    RecordingProfileWrites writes;
    const int written =
        fileName == QStringLiteral("WIN.INI")
            ? WriteProfileString(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("2"))
            : WritePrivateProfileString(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("2"), fileName);
    // Cleared before any comparison, because a failed one returns early and would leave the
    // variable set for the next row.
    qunsetenv("KELVO_WINDIR");
    QCOMPARE(written, 0);
    QCOMPARE(writes.writes.size(), 1);
    // In the directory row this gives users/windows/Dorun.ini, with its full path, then ": the
    // symbolic link", the full path of users/windows, "on the way to the file belongs to another
    // user" and "is not followed".
    QCOMPARE(writes.writes.first().reason, windowsDir + QLatin1Char('/') + fileName +
                                               QStringLiteral(": the symbolic link %1 and is not followed")
                                                   .arg(QString(why).replace(QLatin1String("%u"), users)));
    QVERIFY(sameFile(statOf(victim), before));
    QCOMPARE(readBytes(victim), original);
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(QFileInfo(link).isSymLink());
    // WIN.INI comes before victim because capitals sort first. Comparing whole listings also shows
    // that no temporary was left in either directory.
    const QStringList usersEntries = planted == Planted::OwnLinkIntoUsersDirectory
                                         ? QStringList{fileName, QStringLiteral("victim")}
                                         : QStringList{QFileInfo(link).fileName()};
    QCOMPARE(entries(users), usersEntries);
    QCOMPARE(entries(root.filePath(QStringLiteral("roots"))),
             planted == Planted::OwnLinkIntoUsersDirectory ? QStringList() : QStringList{QFileInfo(victim).fileName()});
}

// Root still writes a user's own regular Dorun.ini in the user's directory,
// and it stays the user's, with its mode.
void ProfileSafety::ownRegularFileOfAUserKept()
{
    // The counterpart to the link cases: another user's directory alone is no reason to refuse
    // when the file is a regular one and no link is involved.
    if (geteuid() != 0)
        QSKIP("a file of another user needs root");
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(QStringLiteral("Dorun.ini"));
    writeBytes(path, original);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
    QCOMPARE(::chown(QFile::encodeName(windows.path()).constData(), nobody, nobody), 0);

    QCOMPARE(WritePrivateProfileString(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("2"),
                                       QStringLiteral("Dorun.ini")),
             1);
    const struct stat after = statOf(path);
    // A replacement made by root would belong to root, so the owner has to be handed back along
    // with the mode; otherwise the user could no longer change their own file.
    QCOMPARE(after.st_uid, nobody);
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(path), QByteArray(original).replace("k=1", "k=2"));
}

// Runs the tests with a QCoreApplication and no display. The .moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(ProfileSafety)
#include "tst_profilesafety.moc"
