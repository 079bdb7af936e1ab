// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on GNOME, Cinnamon and MATE: the wallpaper set in their
// GSettings schemas through the real dconf service on the suite's own bus and
// read back by the desktops' own tool (gsettings, a process of its own). What
// every desktop does is tst_desktopcontract's; here, the keys of the family
// and a GSettings that does not keep them. The suite runs once on one monitor
// and once on two (KELVO_XVFB_MONITORS), where the family takes one picture
// spanning both.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/gsettingsrow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wallpaperstore.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

constexpr QSize kBitmapSize(101, 61);

QStringList storedFiles()
{
    return QDir(WallpaperStore::directory()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The monitors the wrapper was asked for: what Qt must report.
int expectedMonitors()
{
    const QString monitors = qEnvironmentVariable("KELVO_XVFB_MONITORS");
    return monitors.isEmpty() ? 1 : int(monitors.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

constexpr int kDesktopStartMs = 20000;

}  // namespace

class GSettingsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setsTheFamilysKeys_data();
    void setsTheFamilysKeys();
    void failsWhenTheSettingDoesNotHold_data();
    void failsWhenTheSettingDoesNotHold();
    void twoAppliesAtOnceLeaveWhatTheDesktopNames_data();
    void twoAppliesAtOnceLeaveWhatTheDesktopNames();
    void cinnamonIsFoundByNemoDesktopsWindow();

private:
    // WIN.INI as kelvo-desktop reads it at login: the bitmap at (40,30).
    void writeWinIniNamingTheBitmap();
    [[nodiscard]] Result<> apply(const GSettingsBackground& desktop, QPoint origin);
    // A dconf profile whose system database locks the picture of `desktop`.
    [[nodiscard]] QString lockingProfile(const GSettingsBackground& desktop);

    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
};

void GSettingsDesktopTest::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), expectedMonitors());
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    const Result<> dconf = startDconf(*session);
    QVERIFY2(dconf, qPrintable(dconf.error_or(QString())));
}

void GSettingsDesktopTest::init()
{
    windir = std::make_unique<TemporaryWindowsDir>();
    writeBytes(windir->filePath(QStringLiteral("paper.bmp")), wallpaperBitmap(kBitmapSize));
    for (const QString& name : storedFiles())
        QFile::remove(QDir(WallpaperStore::directory()).filePath(name));
}

void GSettingsDesktopTest::cleanup()
{
    qunsetenv("KELVO_DESKTOP");
    windir.reset();
    if (QTest::currentTestFailed())
        qInfo().noquote() << session->logs();
}

void GSettingsDesktopTest::writeWinIniNamingTheBitmap()
{
    const QString bitmap = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmap, QPoint(40, 30)));
}

Result<> GSettingsDesktopTest::apply(const GSettingsBackground& desktop, QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    qputenv("KELVO_DESKTOP", desktop.name.toUtf8());
    return setDesktopWallpaper(windir->filePath(QStringLiteral("paper.bmp")), 0);
}

void GSettingsDesktopTest::setsTheFamilysKeys_data()
{
    QTest::addColumn<QString>("desktop");
    for (const GSettingsBackground& desktop : gsettingsBackgrounds())
        QTest::newRow(qPrintable(desktop.name)) << desktop.name;
}

// Besides the picture, what shows it 1:1 on the desktop colour: centred, or
// spanned over several monitors; the colour solid; GNOME's dark picture the
// same as its light one.
void GSettingsDesktopTest::setsTheFamilysKeys()
{
    QFETCH(QString, desktop);
    const GSettingsBackground& under = gsettingsBackground(desktop);

    const Result<> result = apply(under, QPoint(300, 200));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const bool spanning = QGuiApplication::screens().size() > 1;
    QCOMPARE(gsettingsText(under, QStringLiteral("picture-options")),
             spanning ? QStringLiteral("spanned") : QStringLiteral("centered"));
    QCOMPARE(gsettingsText(under, QStringLiteral("primary-color")), QStringLiteral("#008080"));
    QCOMPARE(gsettingsText(under, QStringLiteral("color-shading-type")), QStringLiteral("solid"));
    if (under.otherKeys.contains(QStringLiteral("picture-uri-dark")))
        QCOMPARE(gsettingsGet(under, QStringLiteral("picture-uri-dark")), gsettingsGet(under, under.pictureKey));
}

QString GSettingsDesktopTest::lockingProfile(const GSettingsBackground& desktop)
{
    const QString keyfiles = windir->filePath(QStringLiteral("dconf"));
    const QString path = QLatin1Char('/') + QString(desktop.schema).replace(QLatin1Char('.'), QLatin1Char('/'));
    if (!QDir().mkpath(keyfiles + QStringLiteral("/locks")))
        return {};
    writeBytes(keyfiles + QStringLiteral("/kelvo"),
               QStringLiteral("[%1]\n%2='file:///locked.png'\n").arg(path.mid(1), desktop.pictureKey).toUtf8());
    writeBytes(keyfiles + QStringLiteral("/locks/kelvo"), (path + QLatin1Char('/') + desktop.pictureKey).toUtf8());
    const QString database = windir->filePath(QStringLiteral("locked.db"));
    if (QProcess::execute(QStringLiteral("dconf"), {QStringLiteral("compile"), database, keyfiles}) != 0)
        return {};
    const QString profile = windir->filePath(QStringLiteral("profile"));
    writeBytes(profile, "user-db:user\nfile-db:" + QFile::encodeName(database) + '\n');
    return profile;
}

void GSettingsDesktopTest::failsWhenTheSettingDoesNotHold_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("settings kept in memory") << QStringLiteral("GSETTINGS_BACKEND")
                                             << QStringLiteral("gnome: GSettings would not store the setting (its "
                                                               "backend is GMemorySettingsBackend, not dconf)");
    QTest::newRow("picture locked by the administrator")
        << QStringLiteral("DCONF_PROFILE")
        << QStringLiteral("gnome: the setting did not hold (picture-uri reads 'file:///locked.png')");
}

// kelvo-desktop, as a session starts it, where GSettings does not keep what
// Kelvo sets: it says why, and the user's settings stay as they were.
void GSettingsDesktopTest::failsWhenTheSettingDoesNotHold()
{
    QFETCH(QString, variable);
    QFETCH(QString, reason);
    const GSettingsBackground& gnome = gsettingsBackground(QStringLiteral("gnome"));
    QVERIFY2(apply(gnome, QPoint(300, 200)).has_value(), "the first apply failed");
    const QString before = gsettingsKeys(gnome);
    const QStringList files = storedFiles();
    const QString value = variable == QLatin1String("DCONF_PROFILE") ? lockingProfile(gnome) : QStringLiteral("memory");
    QVERIFY(!value.isEmpty());
    writeWinIniNamingTheBitmap();

    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("KELVO_DESKTOP"), QStringLiteral("gnome"));
    env.insert(QStringLiteral("KELVO_WINDIR"), windir->path());
    env.insert(variable, value);
    QProcess kelvo;
    kelvo.setProcessEnvironment(env);
    kelvo.start(QStringLiteral(KELVO_DESKTOP), QStringList());
    QVERIFY(kelvo.waitForFinished(60000));

    QCOMPARE(kelvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kelvo.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(kelvo.readAllStandardError()), QStringLiteral("kelvo-desktop: %1\n").arg(reason));
    QCOMPARE(storedFiles(), files);
    QCOMPARE(gsettingsKeys(gnome), before);
}

void GSettingsDesktopTest::twoAppliesAtOnceLeaveWhatTheDesktopNames_data()
{
    setsTheFamilysKeys_data();
}

// Two kelvo-desktop runs at once, many times over: each pair leaves the
// store holding the picture the desktop names, and only it.
void GSettingsDesktopTest::twoAppliesAtOnceLeaveWhatTheDesktopNames()
{
    QFETCH(QString, desktop);
    const GSettingsBackground& under = gsettingsBackground(desktop);
    const QString bitmap = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmap, QPoint(40, 30)));
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("KELVO_DESKTOP"), desktop);
    env.insert(QStringLiteral("KELVO_WINDIR"), windir->path());
    constexpr int pairs = 30;
    for (int pair = 0; pair < pairs; ++pair) {
        const QString failed = DesktopSession::runTogether(QStringLiteral(KELVO_DESKTOP), env, 2);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QFileInfo named(gsettingsPicture(under));
        const QStringList held = named.absoluteDir().entryList(QDir::Files, QDir::Name);
        QVERIFY2(held == QStringList{named.fileName()},
                 qPrintable(QStringLiteral("pair %1: the desktop names %2, the store holds %3")
                                .arg(pair)
                                .arg(named.filePath(), held.join(QLatin1Char(' ')))));
    }
}

// Without XDG_CURRENT_DESKTOP (cron, ssh, a script), kelvo-desktop finds
// Cinnamon by nemo-desktop's window and sets Cinnamon's own setting, which
// the next login shows. (Whether the window stops at a panel is
// tst_desktopchoice's.)
void GSettingsDesktopTest::cinnamonIsFoundByNemoDesktopsWindow()
{
    if (QGuiApplication::screens().size() > 1)
        QSKIP("one monitor is enough to find the desktop window");
    const GSettingsBackground& cinnamon = gsettingsBackground(QStringLiteral("cinnamon"));
    const qint64 openbox = session->start(QStringLiteral("openbox"));
    QVERIFY(DesktopSession::waitUntil(windowManagerRunning, kDesktopStartMs));
    // nemo-desktop refuses to run as root.
    const qint64 nemo = session->startUnprivileged(QStringLiteral("nemo-desktop"));
    const auto endBoth = qScopeGuard([&] {
        session->end(nemo);
        session->end(openbox);
    });
    QVERIFY2(nemo > 0, qPrintable(session->errorString()));
    QVERIFY(waitForDesktopWindow("nemo-desktop", kDesktopStartMs));

    writeWinIniNamingTheBitmap();
    QProcessEnvironment env = session->environment();
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("KELVO_DESKTOP"));
    env.insert(QStringLiteral("KELVO_WINDIR"), windir->path());
    QProcess kelvo;
    kelvo.setProcessEnvironment(env);
    kelvo.start(QStringLiteral(KELVO_DESKTOP), QStringList());
    QVERIFY(kelvo.waitForFinished(60000));

    QCOMPARE(QString::fromLocal8Bit(kelvo.readAllStandardError()), QString());
    QCOMPARE(kelvo.exitCode(), 0);
    const QStringList files = storedFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().startsWith(QStringLiteral("kelvo-cinnamon")), qPrintable(files.first()));
    QCOMPARE(gsettingsPicture(cinnamon), QDir(WallpaperStore::directory()).filePath(files.first()));
}

QTEST_MAIN(GSettingsDesktopTest)
#include "tst_gsettingsdesktop.moc"
