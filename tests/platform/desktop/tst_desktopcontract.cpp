// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What every desktop backend does, run over every desktop Kelvo sets, each
// against its real component started by the suite (desktoprows.h): an apply
// shows the bitmap 1:1 where WIN.INI puts it; a second apply replaces the
// first and removes its pictures; a desktop gone fails with its reason and
// changes nothing; a desktop ended between setting and reading back fails
// with its reason and leaves what its own rules say. What one desktop alone
// does stays in that desktop's suite.
//
// KELVO_CONTRACT_ROW runs one row: CTest gives each its own process, as
// GLib's GSettings keeps the first session bus it met for good.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/readbackhook.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wallpaperstore.h"
#include "platform/desktop/x11desktopwindow.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

namespace {

constexpr QSize bitmapSize(101, 61);
// Where the first and second apply put the bitmap: clear of the panels and
// desktop icons of every row, and of each other.
constexpr QPoint firstOrigin(300, 200);
constexpr QPoint secondOrigin(40, 500);

// Where the composed desktop puts the bitmap: an axis at 0 is centred.
QPoint placed(QPoint origin, QSize screen)
{
    return {origin.x() ? origin.x() : (screen.width() - bitmapSize.width()) / 2,
            origin.y() ? origin.y() : (screen.height() - bitmapSize.height()) / 2};
}

// The whole reason, which '.' keeps on one line.
bool matches(const QString& reason, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(reason).hasMatch();
}

// The desktop's user reads what Kelvo reads while it runs as that user (sway's).
void makeReadable(const QString& path, mode_t mode)
{
    (void)::chmod(QFile::encodeName(path).constData(), mode);
}

}  // namespace

class DesktopContractTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void showsTheBitmapOneToOne_data();
    void showsTheBitmapOneToOne();
    void secondApplyReplacesTheFirst_data();
    void secondApplyReplacesTheFirst();
    void failsWhenTheDesktopIsGone_data();
    void failsWhenTheDesktopIsGone();
    // Last: on a GSettings row it ends the bus this process's GSettings keeps.
    void failsWhenEndedBeforeTheReadBack_data();
    void failsWhenEndedBeforeTheReadBack();

private:
    static void addRows();
    void writeWinIni(QPoint origin);
    [[nodiscard]] Result<> apply(QPoint origin, unsigned flags = 0);
    // What the stand-in answers the program for the same apply.
    [[nodiscard]] int answer(QPoint origin);
    // Empty when the desktop shows the bitmap placed for `origin`, and `more`.
    [[nodiscard]] QString mismatch(QPoint origin, const QList<Sample>& more = {});
    // The row's own pictures in the store, sorted.
    [[nodiscard]] QStringList stored() const;
    // Every other file there, sorted.
    [[nodiscard]] QStringList storedByOthers() const;
    void verifyStoreHoldsWhatIsShown();

    DesktopRow row_;
    std::unique_ptr<RowDesktop> desktop_;
    std::unique_ptr<TemporaryWindowsDir> windir_;
    QString bitmapPath_;
    std::optional<QStringList> others_;  // what the store held of others once the case was set up
};

void DesktopContractTest::initTestCase()
{
    QVERIFY2(!contractRows().isEmpty(), "KELVO_CONTRACT_ROW names no desktop");
    // A run on several monitors has them, or it would prove nothing of them.
    for (const char* monitors : {"KELVO_XVFB_MONITORS", "KELVO_XORG_MONITORS"})
        if (const QByteArray sizes = qgetenv(monitors); !sizes.isEmpty())
            QCOMPARE(x11Monitors().size(), sizes.split(' ').size());
}

// Every case starts its row's desktop afresh.
void DesktopContractTest::init()
{
    // What a case that failed in init() left, which cleanup() did not see:
    // its session goes before the next one takes over the environment.
    others_.reset();
    desktop_.reset();
    qunsetenv("XDG_CURRENT_DESKTOP");
    QFETCH(DesktopRow, row);
    row_ = row;
    desktop_ = row.make();
    if (const QString why = desktop_->unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const Result<> up = desktop_->start();
    if (!up)
        qWarning().noquote() << desktop_->logs();
    QVERIFY2(up, qPrintable(up.error_or(QString())));
    windir_ = std::make_unique<TemporaryWindowsDir>();
    makeReadable(windir_->path(), 0755);
    bitmapPath_ = windir_->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath_, wallpaperBitmap(bitmapSize));
    makeReadable(bitmapPath_, 0644);
    others_ = storedByOthers();
}

// No case touches a file in the store that is not the desktop's own.
void DesktopContractTest::cleanup()
{
    if (others_ && !QTest::currentTestFailed())
        [&] { QCOMPARE(storedByOthers(), *others_); }();
    if (QTest::currentTestFailed() && desktop_)
        qWarning().noquote() << desktop_->logs();
    desktop_.reset();
    windir_.reset();
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void DesktopContractTest::cleanupTestCase()
{
    endLastingSessions();
}

void DesktopContractTest::addRows()
{
    QTest::addColumn<DesktopRow>("row");
    for (const DesktopRow& row : contractRows())
        QTest::newRow(qPrintable(row.name)) << row;
}

void DesktopContractTest::writeWinIni(QPoint origin)
{
    const QString winIni = windir_->filePath(QStringLiteral("WIN.INI"));
    writeBytes(winIni, wallpaperWinIni(origin, 0));
    makeReadable(winIni, 0644);
    qputenv("KELVO_DESKTOP", row_.name.toUtf8());
}

Result<> DesktopContractTest::apply(QPoint origin, unsigned flags)
{
    writeWinIni(origin);
    return desktop_->applying([&] { return setDesktopWallpaper(bitmapPath_, flags); });
}

int DesktopContractTest::answer(QPoint origin)
{
    writeWinIni(origin);
    int answer = -1;
    (void)desktop_->applying([&] {
        answer = SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, bitmapPath_, SPIF_UPDATEINIFILE);
        return Result<>();
    });
    return answer;
}

QString DesktopContractTest::mismatch(QPoint origin, const QList<Sample>& more)
{
    const QList<Sample> samples =
        bitmapSamples(placed(origin, desktop_->screen()), bitmapSize, desktop_->visible()) + more;
    return desktop_->mismatch(samples);
}

QStringList DesktopContractTest::stored() const
{
    const QDir store(WallpaperStore::directory());
    QStringList paths;
    for (const QString& name :
         store.entryList({QStringLiteral("kelvo-%1-*").arg(row_.name)}, QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(store.filePath(name));
    return paths;
}

QStringList DesktopContractTest::storedByOthers() const
{
    const QDir store(WallpaperStore::directory());
    QStringList paths;
    for (const QString& name : store.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        paths.append(store.filePath(name));
    for (const QString& own : stored())
        paths.removeOne(own);
    paths.sort();
    return paths;
}

// The store holds the pictures of this desktop that it shows, and no others.
void DesktopContractTest::verifyStoreHoldsWhatIsShown()
{
    const QStringList files = stored();
    QCOMPARE(files.size(), desktop_->pictures());
    if (const std::optional<QStringList> named = desktop_->namedPictures())
        QCOMPARE(files, *named);
}

void DesktopContractTest::showsTheBitmapOneToOne_data()
{
    QTest::addColumn<DesktopRow>("row");
    QTest::addColumn<QPoint>("origin");
    for (const DesktopRow& row : contractRows()) {
        QTest::addRow("%s at 300,200", qPrintable(row.name)) << row << firstOrigin;
        QTest::addRow("%s centred", qPrintable(row.name)) << row << QPoint(0, 0);
    }
}

void DesktopContractTest::showsTheBitmapOneToOne()
{
    QFETCH(QPoint, origin);

    const Result<> result = apply(origin);
    QVERIFY2(result, qPrintable(result.error_or(QString())));

    const QString shown = mismatch(origin);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    verifyStoreHoldsWhatIsShown();
}

void DesktopContractTest::secondApplyReplacesTheFirst_data()
{
    addRows();
}

void DesktopContractTest::secondApplyReplacesTheFirst()
{
    // Another desktop's picture, named as Kelvo names its own, put there by
    // the desktop's user.
    WallpaperStore others(QStringLiteral("other"));
    const QString othersPicture = others.newPath(0);
    const Result<> put = desktop_->applying([&]() -> Result<> {
        if (!others.prepare())
            return Unexpected(QStringLiteral("cannot make the store"));
        writeBytes(othersPicture, "not ours to remove");
        return {};
    });
    QVERIFY2(put, qPrintable(put.error_or(QString())));
    others_->append(othersPicture);
    others_->sort();

    const Result<> first = apply(firstOrigin);
    QVERIFY2(first, qPrintable(first.error_or(QString())));
    const QStringList firstPictures = stored();
    QCOMPARE(firstPictures.size(), desktop_->pictures());
    const Result<> second = apply(secondOrigin);
    QVERIFY2(second, qPrintable(second.error_or(QString())));

    // Where the first bitmap's corner was, the desktop colour.
    const QString shown = mismatch(secondOrigin, {{firstOrigin, wallpaperDesktopColour}});
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    verifyStoreHoldsWhatIsShown();
    for (const QString& path : firstPictures)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    QVERIFY(QFile::exists(othersPicture));
}

void DesktopContractTest::failsWhenTheDesktopIsGone_data()
{
    addRows();
}

void DesktopContractTest::failsWhenTheDesktopIsGone()
{
    const Result<> first = apply(firstOrigin);
    QVERIFY2(first, qPrintable(first.error_or(QString())));
    const QStringList before = stored();
    const QString setting = desktop_->setting();

    QVERIFY(desktop_->end());
    // Named by its session instead of by KELVO_DESKTOP, it is not chosen either.
    qunsetenv("KELVO_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", row_.session);
    const QString chosen = chooseDesktop().value_or(DesktopChoice{}).backend;
    const RecordingProfileWrites writes;
    const Result<> result = apply(secondOrigin, SPIF_UPDATEINIFILE);
    const int answered = answer(secondOrigin);
    desktop_->comeBack();

    QVERIFY2(chosen != row_.name, qPrintable(chosen));
    QVERIFY(!result.has_value());
    QVERIFY2(matches(result.error(), row_.gonePattern), qPrintable(result.error()));
    QCOMPARE(answered, 0);
    QCOMPARE(writes.lines(), QStringList());
    QCOMPARE(stored(), before);
    QCOMPARE(desktop_->setting(), setting);
    if (row_.readableWhenGone) {
        const QString shown = mismatch(firstOrigin);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
}

void DesktopContractTest::failsWhenEndedBeforeTheReadBack_data()
{
    addRows();
}

void DesktopContractTest::failsWhenEndedBeforeTheReadBack()
{
    if (!row_.noReadBack.isEmpty())
        QSKIP(qPrintable(row_.noReadBack));
    const Result<> first = apply(firstOrigin);
    QVERIFY2(first, qPrintable(first.error_or(QString())));
    const QStringList before = stored();

    ReadBackHook hook([this] { QVERIFY(desktop_->endBeforeReadBack()); });
    const RecordingProfileWrites writes;
    const Result<> result = apply(secondOrigin, SPIF_UPDATEINIFILE);
    QVERIFY(desktop_->restart());

    QCOMPARE(hook.told, QStringList{row_.name});
    QVERIFY(!result.has_value());
    QVERIFY2(matches(result.error(), row_.endedPattern), qPrintable(result.error()));
    QCOMPARE(writes.lines(), QStringList());
    const QStringList after = stored();
    if (row_.keepsNewPictures) {
        // The old pictures stay too, until an apply succeeds.
        for (const QString& path : before)
            QVERIFY2(after.contains(path), qPrintable(path));
        QCOMPARE(after.size(), before.size() + desktop_->pictures());
    } else {
        QCOMPARE(after, before);
    }
    // Whatever it names now is there to be shown.
    if (const std::optional<QStringList> named = desktop_->namedPictures()) {
        QVERIFY(!named->isEmpty());
        for (const QString& path : *named)
            QVERIFY2(after.contains(path), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(DesktopContractTest)
#include "tst_desktopcontract.moc"
