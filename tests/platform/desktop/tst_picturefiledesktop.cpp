// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What every desktop that reads a picture file gets: each monitor's part of
// the composed desktop as a PNG of its own (or one picture spanning them),
// pixel for pixel, under a new name at each set, and only the pictures the
// desktop now shows kept. The desktop here takes whatever it is given; the
// real desktops have suites of their own.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wallpaperstore.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QPoint kBitmapOrigin(600, 100);
constexpr QSize kBitmapSize(97, 61);

// Monitors as "name:x,y,wxh" entries.
QList<Monitor> monitorsOf(const QStringList& entries)
{
    QList<Monitor> monitors;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QRegularExpression(QStringLiteral("[:,x]")));
        monitors.append({parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()),
                         monitors.isEmpty()});
    }
    return monitors;
}

// A desktop that holds the files it was last given, or refuses them.
class FileTakingDesktop final : public PictureFileDesktop {
public:
    FileTakingDesktop(QString name, Layout layout, QList<Monitor> monitors)
        : PictureFileDesktop(std::move(name), layout), monitors_(std::move(monitors))
    {
        setDesktopBackend(this);
    }
    ~FileTakingDesktop() override { setDesktopBackend(nullptr); }
    using PictureFileDesktop::Layout;

    QList<PictureFile> taken;
    bool refusing = false;

private:
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override
    {
        monitors = monitors_;
        return {};
    }
    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb, const QList<Monitor>&) override
    {
        if (refusing)
            return Unexpected(failure(QStringLiteral("refused")));
        taken = files;
        return {};
    }

    QList<Monitor> monitors_;
};

// What the screen pixel at `p` shows: the bitmap where it lies, else the colour.
QRgb expectedAt(QPoint p)
{
    const QPoint inBitmap = p - kBitmapOrigin;
    if (QRect(QPoint(0, 0), kBitmapSize).contains(inBitmap))
        return wallpaperPixel(inBitmap.x(), inBitmap.y()) | 0xFF000000;
    return wallpaperDesktopColour;
}

// Every pixel of the picture at `path` against the screen from `region`.
QString differenceIn(const QString& path, QRect region)
{
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (image.size() != region.size())
        return QStringLiteral("%1 is %2x%3").arg(path).arg(image.width()).arg(image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPoint screen = region.topLeft() + QPoint(x, y);
            if (image.pixel(x, y) != expectedAt(screen))
                return QStringLiteral("screen (%1, %2): #%3, not #%4")
                    .arg(screen.x())
                    .arg(screen.y())
                    .arg(image.pixel(x, y), 8, 16)
                    .arg(expectedAt(screen), 8, 16);
        }
    return {};
}

QStringList storedPictures()
{
    return QDir(WallpaperStore::directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class TestPictureFileDesktop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesEachMonitorsPart_data();
    void writesEachMonitorsPart();
    void keepsOnlyWhatTheDesktopShows();
    void aRefusalLeavesNothingBehind();
    void anUnwritableDirectoryFails();
    void theStoreIsTheUsersAndWhereTheEnvironmentSays_data();
    void theStoreIsTheUsersAndWhereTheEnvironmentSays();
    void oneHomeDirectoryForEveryPath();

private:
    Result<> apply(unsigned flags = 0);

    std::unique_ptr<TemporaryWindowsDir> windir;
    std::unique_ptr<QTemporaryDir> dataHome;
    QString bitmapPath;
};

void TestPictureFileDesktop::init()
{
    windir = std::make_unique<TemporaryWindowsDir>();
    dataHome = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(kBitmapOrigin, 0));
    bitmapPath = windir->filePath(QStringLiteral("ARCHES.BMP"));
    writeBytes(bitmapPath, wallpaperBitmap(kBitmapSize));
}

void TestPictureFileDesktop::cleanup()
{
    qunsetenv("XDG_DATA_HOME");
    dataHome.reset();
    windir.reset();
}

Result<> TestPictureFileDesktop::apply(unsigned flags)
{
    return setDesktopWallpaper(bitmapPath, flags);
}

void TestPictureFileDesktop::writesEachMonitorsPart_data()
{
    using Layout = FileTakingDesktop::Layout;
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("monitors");
    QTest::addColumn<QList<QRect>>("pictures");  // the screen part each picture shows
    const QStringList two{QStringLiteral("A:0,0,640x480"), QStringLiteral("B:640,0,320x240")};
    QTest::newRow("one monitor") << int(Layout::PerMonitor) << QStringList{QStringLiteral("A:0,0,800x600")}
                                 << QList<QRect>{QRect(0, 0, 800, 600)};
    // The bitmap straddles the seam between the two.
    QTest::newRow("a picture a monitor") << int(Layout::PerMonitor) << two
                                         << QList<QRect>{QRect(0, 0, 640, 480), QRect(640, 0, 320, 240)};
    QTest::newRow("one spanning picture") << int(Layout::Spanning) << two << QList<QRect>{QRect(0, 0, 960, 480)};
    QTest::newRow("spanning one monitor")
        << int(Layout::Spanning) << QStringList{QStringLiteral("A:0,0,800x600")} << QList<QRect>{QRect(0, 0, 800, 600)};
    QTest::newRow("the primary's part") << int(Layout::Primary)
                                        << QStringList{QStringLiteral("B:0,0,640x480"),
                                                       QStringLiteral("A:640,0,320x240")}
                                        << QList<QRect>{QRect(0, 0, 640, 480)};
}

void TestPictureFileDesktop::writesEachMonitorsPart()
{
    QFETCH(int, layout);
    QFETCH(QStringList, monitors);
    QFETCH(QList<QRect>, pictures);
    FileTakingDesktop desktop(QStringLiteral("test"), FileTakingDesktop::Layout(layout), monitorsOf(monitors));

    const Result<> result = apply();
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QCOMPARE(desktop.taken.size(), pictures.size());
    for (int i = 0; i < pictures.size(); ++i) {
        const PictureFile& file = desktop.taken[i];
        QCOMPARE(file.monitor.geometry, pictures[i]);
        QCOMPARE(QFileInfo(file.path).absolutePath(), WallpaperStore::directory());
        QCOMPARE(QFileInfo(file.path).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QString difference = differenceIn(file.path, pictures[i]);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// Desktops cache a picture by its path: each set has new names, and once the
// desktop holds them the older ones of that desktop go; no other file does.
void TestPictureFileDesktop::keepsOnlyWhatTheDesktopShows()
{
    const QList<Monitor> monitors = monitorsOf({QStringLiteral("A:0,0,640x480"), QStringLiteral("B:640,0,320x240")});
    FileTakingDesktop other(QStringLiteral("other"), FileTakingDesktop::Layout::Spanning, monitors);
    QVERIFY(apply().has_value());
    const QString othersPicture = other.taken.first().path;
    writeBytes(WallpaperStore::directory() + QStringLiteral("/holiday.png"), "not ours");

    FileTakingDesktop desktop(QStringLiteral("test"), FileTakingDesktop::Layout::PerMonitor, monitors);
    QVERIFY(apply().has_value());
    const QList<PictureFile> first = desktop.taken;
    QVERIFY(apply().has_value());
    QCOMPARE(desktop.taken.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(desktop.taken[i].path != first[i].path);
        QVERIFY(!QFile::exists(first[i].path));
    }
    QStringList expected{QFileInfo(othersPicture).fileName(), QStringLiteral("holiday.png"),
                         QFileInfo(desktop.taken[0].path).fileName(), QFileInfo(desktop.taken[1].path).fileName()};
    expected.sort();
    QCOMPARE(storedPictures(), expected);
}

// A desktop that refuses the pictures keeps showing the old ones: they stay,
// the new ones go, and WIN.INI is not told of a wallpaper nobody sees.
void TestPictureFileDesktop::aRefusalLeavesNothingBehind()
{
    FileTakingDesktop desktop(QStringLiteral("test"), FileTakingDesktop::Layout::PerMonitor,
                              monitorsOf({QStringLiteral("A:0,0,640x480")}));
    QVERIFY(apply().has_value());
    const QStringList before = storedPictures();
    const QByteArray winIni = readBytes(windir->filePath(QStringLiteral("WIN.INI")));
    desktop.refusing = true;

    const Result<> result = apply(SPIF_UPDATEINIFILE);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), QStringLiteral("test: refused"));
    QCOMPARE(storedPictures(), before);
    QCOMPARE(readBytes(windir->filePath(QStringLiteral("WIN.INI"))), winIni);
    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, bitmapPath, SPIF_UPDATEINIFILE), 0);
}

void TestPictureFileDesktop::anUnwritableDirectoryFails()
{
    FileTakingDesktop desktop(QStringLiteral("test"), FileTakingDesktop::Layout::PerMonitor,
                              monitorsOf({QStringLiteral("A:0,0,640x480")}));
    // Readable to all, so that only the picture directory is out of reach.
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto open = readable | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    for (const QString& path : {windir->path(), dataHome->path()})
        QVERIFY(QFile::setPermissions(path, open));
    QVERIFY(QFile::setPermissions(bitmapPath, readable));
    QVERIFY(QFile::setPermissions(windir->filePath(QStringLiteral("WIN.INI")), readable));
    QVERIFY(QDir().mkpath(WallpaperStore::directory()));
    QVERIFY(QFile::setPermissions(dataHome->filePath(QStringLiteral("kelvo")), open));
    QVERIFY(QFile::setPermissions(WallpaperStore::directory(), open & ~QFile::WriteOwner));
    const UnprivilegedFileAccess asUser;

    const Result<> result = apply();
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QStringLiteral("test: ")) &&
                 result.error().contains(WallpaperStore::directory()),
             qPrintable(result.error_or(QString())));
    QVERIFY(desktop.taken.isEmpty());
    QCOMPARE(storedPictures(), QStringList());
}

void TestPictureFileDesktop::theStoreIsTheUsersAndWhereTheEnvironmentSays_data()
{
    QTest::addColumn<QByteArray>("dataHomeName");  // below the temporary data home
    QTest::addColumn<int>("modeBefore");           // of the store made beforehand; 0: none
    QTest::addColumn<bool>("othersStore");         // the store made beforehand is nobody's
    QTest::addColumn<QString>("refusal");          // empty: set, in a 0700 store
    QTest::newRow("percent signs and digits in the name") << QByteArray("d%1%2F%4") << 0 << false << QString();
    QTest::newRow("a name that is no UTF-8")
        << QByteArray("d\xff\xfe") << 0 << false << QStringLiteral("XDG_DATA_HOME");
    QTest::newRow("a store open to all is narrowed") << QByteArray("d") << 0777 << false << QString();
    QTest::newRow("another user's store is not used")
        << QByteArray("d") << 0700 << true << QStringLiteral("belongs to another user");
}

// The pictures go exactly where XDG_DATA_HOME says, byte for byte, into a
// store only the user may enter.
void TestPictureFileDesktop::theStoreIsTheUsersAndWhereTheEnvironmentSays()
{
    QFETCH(QByteArray, dataHomeName);
    QFETCH(int, modeBefore);
    QFETCH(bool, othersStore);
    QFETCH(QString, refusal);
    if (othersStore && ::geteuid() != 0)
        QSKIP("giving the store to another user needs root");
    const QByteArray home = QFile::encodeName(dataHome->path()) + '/' + dataHomeName;
    qputenv("XDG_DATA_HOME", home);
    const QByteArray store = home + "/kelvo/wallpaper";
    if (modeBefore != 0) {
        QVERIFY(QDir().mkpath(QFile::decodeName(store)));
        QCOMPARE(::chmod(store.constData(), mode_t(modeBefore)), 0);
        if (othersStore)
            QCOMPARE(::chown(store.constData(), 65534, 65534), 0);
    }
    FileTakingDesktop desktop(QStringLiteral("test"), FileTakingDesktop::Layout::PerMonitor,
                              monitorsOf({QStringLiteral("A:0,0,640x480")}));

    const Result<> result = apply();
    const QStringList inDataHome = QDir(dataHome->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!refusal.isEmpty()) {
        QVERIFY2(!result && result.error().contains(refusal), qPrintable(result.error_or(QString())));
        QVERIFY(desktop.taken.isEmpty());
        QCOMPARE(inDataHome.size(), modeBefore != 0 ? 1 : 0);  // no other directory made
        return;
    }
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QCOMPARE(desktop.taken.size(), 1);
    QCOMPARE(QFile::encodeName(QFileInfo(desktop.taken[0].path).absolutePath()), store);
    struct stat info {};
    QCOMPARE(::stat(store.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    QCOMPARE(inDataHome.size(), 1);
}

// With HOME unset, the pictures and the INI files are found through the
// same password entry.
void TestPictureFileDesktop::oneHomeDirectoryForEveryPath()
{
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    const QString store = WallpaperStore::directory();
    const QString expected =
        QFile::decodeName(::getpwuid(::getuid())->pw_dir) + QStringLiteral("/.local/share/kelvo/wallpaper");
    qputenv("HOME", home);
    QCOMPARE(store, expected);
}

QTEST_GUILESS_MAIN(TestPictureFileDesktop)
#include "tst_picturefiledesktop.moc"
