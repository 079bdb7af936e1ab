// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on a real Plasma shell: kwin_x11 and plasmashell run
// on the suite's own display and session bus, Kelvo sets the wallpaper
// through plasmashell's scripting interface, and the suite checks what
// plasmashell holds with qdbus (a process of its own) and what the screen
// shows, pixel for pixel. Plasma comes up once for the whole suite: it takes
// seconds.
//
// Kelvo's pictures go to a data directory whose name carries quotes,
// backslashes, a newline, "</script>", '%', '#' and non-ASCII letters: none of
// them may change the script plasmashell runs, nor the picture it loads.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/readbackhook.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"
#include "platform/desktop/wallpaperfixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <signal.h>

#include <memory>

namespace {

constexpr int plasmaStartMs = 90000;
constexpr int settleMs = 20000;
// Plasma's panel covers the bottom 50 rows of a screen: no sample lies there.
constexpr int panelRows = 50;
const QSize bitmapSize(101, 61);

const SessionEnvironment plasmaEnvironment{
    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
    {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")},
    {QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true")},
    {QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5")},
};

// Runs a script in plasmashell through qdbus; what it printed, or a null
// string when qdbus failed.
QString plasmaScript(const QString& script)
{
    QProcess qdbus;
    // qdbus-qt5's own, whichever Qt qtchooser's /usr/bin/qdbus would pick.
    qdbus.start(QStringLiteral("/usr/lib/qt5/bin/qdbus"),
                {QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                 QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script});
    if (!qdbus.waitForFinished(30000) || qdbus.exitStatus() != QProcess::NormalExit || qdbus.exitCode() != 0)
        return {};
    return QString::fromUtf8(qdbus.readAllStandardOutput()).trimmed();
}

// Each desktop on a screen: its screen's rectangle and the image plugin's settings.
struct ShownWallpaper {
    QRect screen;
    QString plugin;
    QString image;
    QString fillMode;
    QString colour;
};

QList<ShownWallpaper> shownWallpapers()
{
    const QString json = plasmaScript(QStringLiteral(R"(
        var out = [];
        desktops().forEach(function (d) {
            if (d.screen < 0)
                return;
            var g = screenGeometry(d.screen);
            d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
            out.push([g.x, g.y, g.width, g.height, d.wallpaperPlugin, d.readConfig("Image"),
                      String(d.readConfig("FillMode")), String(d.readConfig("Color"))]);
        });
        print(JSON.stringify(out));)"));
    QList<ShownWallpaper> shown;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonArray a = value.toArray();
        shown.append({QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()), a[4].toString(), a[5].toString(),
                      a[6].toString(), a[7].toString()});
    }
    return shown;
}

QStringList storedPictures(const QString& dataHome)
{
    const QDir dir(dataHome + QStringLiteral("/kelvo/wallpaper"));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// A point of the screen and the colour it must show.
struct Sample {
    QPoint at;
    QRgb colour;
};

// The bitmap's corners where they are on screen and clear of the panel, and
// the desktop colour just outside each corner.
QList<Sample> expectedSamples(QPoint topLeft, QSize screen)
{
    const QRect visible(0, 0, screen.width(), screen.height() - panelRows);
    const QRect bitmap(topLeft, bitmapSize);
    QList<Sample> samples;
    for (const QPoint corner : {bitmap.topLeft(), bitmap.topRight(), bitmap.bottomLeft(), bitmap.bottomRight()}) {
        const QPoint inBitmap = corner - topLeft;
        if (visible.contains(corner))
            samples.append({corner, wallpaperPixel(inBitmap.x(), inBitmap.y())});
        const QPoint outside(corner.x() + (inBitmap.x() == 0 ? -1 : 1), corner.y() + (inBitmap.y() == 0 ? -1 : 1));
        if (visible.contains(outside))
            samples.append({outside, wallpaperDesktopColour});
    }
    return samples;
}

QString describe(const QList<Sample>& samples, const QImage& screen)
{
    QStringList lines;
    for (const Sample& s : samples)
        lines.append(QStringLiteral("(%1,%2) shows %3, wants %4")
                         .arg(s.at.x())
                         .arg(s.at.y())
                         .arg(screen.pixel(s.at) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                         .arg(s.colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return lines.join(QLatin1Char('\n'));
}

bool shows(const QImage& screen, const QList<Sample>& samples)
{
    for (const Sample& s : samples)
        if (screen.isNull() || screen.pixel(s.at) != s.colour)
            return false;
    return true;
}

}  // namespace

class PlasmaDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheDesktop_data();
    void showsTheDesktop();
    void secondApplyRemovesTheFirstPictures();
    void plasmashellKilledBeforeTheReadBack();
    void plasmashellGoneFailsWithReason();

private:
    [[nodiscard]] Result<> apply(QPoint origin);
    void startPlasmashell();
    void verifyShown(QPoint origin);
    void verifyStoreHoldsWhatPlasmaShows();

    std::unique_ptr<DesktopSession> session_;
    qint64 plasmashell_ = -1;
    QString dataHome_;
    QSize screen_;
    std::unique_ptr<TemporaryWindowsDir> windir_;
};

void PlasmaDesktopTest::initTestCase()
{
    session_ = std::make_unique<DesktopSession>();
    QVERIFY2(session_->isValid(), qPrintable(session_->errorString()));
    const qint64 kwin = session_->start(QStringLiteral("kwin_x11"), {}, plasmaEnvironment);
    QVERIFY2(kwin > 0, qPrintable(session_->errorString()));
    QVERIFY2(DesktopSession::waitUntil([] { return sessionServiceAvailable(QStringLiteral("org.kde.KWin"), false); },
                                       plasmaStartMs),
             session_->logs().constData());
    startPlasmashell();
    if (QTest::currentTestFailed())
        return;
    screen_ = grabScreen().size();
    // Kelvo's own data directory, once Plasma has come up with the session's.
    dataHome_ = session_->path() + QStringLiteral("/data \"q' \\ </script> %41 #x\nnl \u00fc");
    QVERIFY(QDir().mkpath(dataHome_));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    const QList<ShownWallpaper> shown = shownWallpapers();
    // On a display with several outputs, Plasma has a desktop on each.
    if (const QByteArray outputs = qgetenv("KELVO_XORG_MONITORS"); !outputs.isEmpty())
        QCOMPARE(shown.size(), outputs.split(' ').size());
    for (const ShownWallpaper& s : shown)
        qInfo("plasmashell has a desktop on the screen %d,%d %dx%d", s.screen.x(), s.screen.y(), s.screen.width(),
              s.screen.height());
}

// With the session's own data directory, whatever Kelvo's is.
void PlasmaDesktopTest::startPlasmashell()
{
    SessionEnvironment environment = plasmaEnvironment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), session_->dataHome());
    plasmashell_ = session_->start(QStringLiteral("plasmashell"), {}, environment);
    QVERIFY2(plasmashell_ > 0, qPrintable(session_->errorString()));
    // It answers before it has made its desktops; ready once it shows one.
    QVERIFY2(DesktopSession::waitUntil(
                 [] { return plasmaScript(QStringLiteral("print(desktops().length)")).toInt() > 0; }, plasmaStartMs),
             session_->logs().constData());
    QVERIFY2(waitForDesktopWindow("plasmashell", plasmaStartMs), session_->logs().constData());
}

void PlasmaDesktopTest::init()
{
    windir_ = std::make_unique<TemporaryWindowsDir>();
    writeBytes(windir_->filePath(QStringLiteral("kelvo.bmp")), wallpaperBitmap(bitmapSize));
    qunsetenv("KELVO_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
}

void PlasmaDesktopTest::cleanup()
{
    windir_.reset();
    if (QTest::currentTestFailed() && session_)
        qWarning("%s", session_->logs().constData());
}

Result<> PlasmaDesktopTest::apply(QPoint origin)
{
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    return setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
}

// Plasma holds one picture per screen, 1:1 on the desktop colour, and the
// screen shows the bitmap at the origin (centred on an axis of 0).
void PlasmaDesktopTest::verifyShown(QPoint origin)
{
    const QList<ShownWallpaper> shown = shownWallpapers();
    QVERIFY(!shown.isEmpty());
    for (const ShownWallpaper& s : shown) {
        QCOMPARE(s.plugin, QStringLiteral("org.kde.image"));
        QCOMPARE(s.fillMode, QStringLiteral("6"));
        QCOMPARE(s.colour.toLower(), QStringLiteral("#008080"));
        const QImage picture(QUrl(s.image).toLocalFile());
        QCOMPARE(picture.size(), s.screen.size());
    }
    const QPoint topLeft(origin.x() ? origin.x() : (screen_.width() - bitmapSize.width()) / 2,
                         origin.y() ? origin.y() : (screen_.height() - bitmapSize.height()) / 2);
    const QList<Sample> samples = expectedSamples(topLeft, screen_);
    QVERIFY(!samples.isEmpty());
    // Plasma fades the new picture in: wait until the screen has settled on it.
    const bool settled = waitForScreen([&](const QImage& screen) { return shows(screen, samples); }, settleMs);
    QVERIFY2(settled, qPrintable(describe(samples, grabScreen())));
}

// Kelvo's picture directory holds just the pictures Plasma shows.
void PlasmaDesktopTest::verifyStoreHoldsWhatPlasmaShows()
{
    QStringList shownPaths;
    for (const ShownWallpaper& s : shownWallpapers())
        shownPaths.append(QUrl(s.image).toLocalFile());
    shownPaths.sort();
    shownPaths.removeDuplicates();
    QCOMPARE(storedPictures(dataHome_), shownPaths);
}

void PlasmaDesktopTest::showsTheDesktop_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QByteArray>("session");  // XDG_CURRENT_DESKTOP; without it, Plasma's window tells
    QTest::newRow("at 300,200") << QPoint(300, 200) << QByteArray("KDE");
    QTest::newRow("centred") << QPoint(0, 0) << QByteArray("KDE");
    QTest::newRow("across the right edge of the first monitor") << QPoint(1250, 120) << QByteArray("KDE");
    QTest::newRow("partly off the top left") << QPoint(-40, -20) << QByteArray("KDE");
    QTest::newRow("found by its desktop window") << QPoint(500, 100) << QByteArray();
}

void PlasmaDesktopTest::showsTheDesktop()
{
    QFETCH(QPoint, origin);
    QFETCH(QByteArray, session);
    if (session.isEmpty())
        qunsetenv("XDG_CURRENT_DESKTOP");
    else
        qputenv("XDG_CURRENT_DESKTOP", session);
    QCOMPARE(chooseDesktop().backend, QStringLiteral("kde"));
    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    verifyShown(origin);
    if (QTest::currentTestFailed())
        return;
    verifyStoreHoldsWhatPlasmaShows();
}

void PlasmaDesktopTest::secondApplyRemovesTheFirstPictures()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList first = storedPictures(dataHome_);
    QVERIFY(!first.isEmpty());
    const Result<> second = apply(QPoint(200, 300));
    QVERIFY2(second.has_value(), qPrintable(second.error_or(QString())));
    verifyShown(QPoint(200, 300));
    if (QTest::currentTestFailed())
        return;
    verifyStoreHoldsWhatPlasmaShows();
    for (const QString& path : first)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
}

// plasmashell killed once it has run the wallpaper script: the read-back
// finds no one to answer, and nothing can be put back. plasmashell saved its
// configuration as the script ended, so it comes back naming the new
// pictures: they stay, as a Plasma whose picture is gone shows none. The
// suite's plasmashell is started again, for the tests after this one and to
// see what it shows.
void PlasmaDesktopTest::plasmashellKilledBeforeTheReadBack()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures(dataHome_);
    ReadBackHook hook([this] {
        ::kill(pid_t(plasmashell_), SIGKILL);
        QVERIFY(DesktopSession::waitUntil(
            [] { return !sessionServiceAvailable(QStringLiteral("org.kde.plasmashell"), false); }, plasmaStartMs));
    });

    const QByteArray winIni = wallpaperWinIni(QPoint(10, 10), 0);
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), winIni);
    const Result<> result =
        setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
    session_->end(plasmashell_);
    startPlasmashell();

    QCOMPARE(hook.told, QStringList{QStringLiteral("kde")});
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QStringLiteral("kde: plasmashell did not answer")), qPrintable(result.error_or(QString())));
    QCOMPARE(readBytes(windir_->filePath(QStringLiteral("WIN.INI"))), winIni);
    QStringList shownPaths;
    for (const ShownWallpaper& s : shownWallpapers())
        shownPaths.append(QUrl(s.image).toLocalFile());
    shownPaths.removeDuplicates();
    QVERIFY(!shownPaths.isEmpty());
    for (const QString& path : shownPaths)
        QVERIFY2(QFile::exists(path), qPrintable(path));
    // The old pictures stay too, until an apply succeeds.
    for (const QString& path : before)
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

// Last: it ends plasmashell. A Plasma that is named but gone is a failure
// that says so, and leaves no picture and no WIN.INI change behind.
void PlasmaDesktopTest::plasmashellGoneFailsWithReason()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures(dataHome_);
    session_->end(plasmashell_);
    QVERIFY(DesktopSession::waitUntil(
        [] { return !sessionServiceAvailable(QStringLiteral("org.kde.plasmashell"), false); }, plasmaStartMs));
    QVERIFY(chooseDesktop().backend != QStringLiteral("kde"));

    qputenv("KELVO_DESKTOP", "kde");
    const QByteArray winIni = wallpaperWinIni(QPoint(10, 10), 0);
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), winIni);
    const Result<> result =
        setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QStringLiteral("kde: plasmashell")), qPrintable(result.error_or(QString())));
    QVERIFY2(!result.error().contains(QLatin1Char('\n')), qPrintable(result.error_or(QString())));
    QCOMPARE(storedPictures(dataHome_), before);
    QCOMPARE(readBytes(windir_->filePath(QStringLiteral("WIN.INI"))), winIni);
}

QTEST_GUILESS_MAIN(PlasmaDesktopTest)
#include "tst_plasmadesktop.moc"
