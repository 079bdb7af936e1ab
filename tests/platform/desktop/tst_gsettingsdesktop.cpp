// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on GNOME, Cinnamon and MATE: the wallpaper set in their
// GSettings schemas through the real dconf service on the suite's own bus,
// read back by the desktops' own tool (gsettings, a process of its own), and
// the picture the setting names checked pixel by pixel. The suite runs once
// on one monitor and once on two (KELVO_XVFB_MONITORS), where the family
// takes one picture spanning both.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/gsettingsrow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wallpaperstore.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <csignal>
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

QRect virtualScreen()
{
    return QGuiApplication::primaryScreen()->virtualGeometry();
}

// Where the composed desktop puts the bitmap: an axis at 0 is centred.
QPoint placed(QPoint origin, QSize screen)
{
    return {origin.x() ? origin.x() : (screen.width() - kBitmapSize.width()) / 2,
            origin.y() ? origin.y() : (screen.height() - kBitmapSize.height()) / 2};
}

}  // namespace

class GSettingsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsThePicture_data();
    void showsThePicture();
    void secondApplyReplacesTheFirst_data();
    void secondApplyReplacesTheFirst();
    void failsWhenTheSettingDoesNotHold_data();
    void failsWhenTheSettingDoesNotHold();
    // Last: the bus stays down.
    void failsWithTheBusDown_data();
    void failsWithTheBusDown();

private:
    [[nodiscard]] Result<> apply(const GSettingsBackground& desktop, QPoint origin);
    void checkPicture(const QString& path, QPoint origin);
    void takeTheBusDown();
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

Result<> GSettingsDesktopTest::apply(const GSettingsBackground& desktop, QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    qputenv("KELVO_DESKTOP", desktop.name.toUtf8());
    return setDesktopWallpaper(windir->filePath(QStringLiteral("paper.bmp")), 0);
}

// The picture is the whole screen (one picture spanning every monitor), the
// bitmap 1:1 at `origin` on the desktop colour.
void GSettingsDesktopTest::checkPicture(const QString& path, QPoint origin)
{
    const QImage picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path));
    const QRect screen = virtualScreen();
    QCOMPARE(picture.size(), screen.size());
    const QPoint at = placed(origin, screen.size());
    const int right = kBitmapSize.width() - 1;
    const int bottom = kBitmapSize.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        QCOMPARE(picture.pixel(at + corner), wallpaperPixel(corner.x(), corner.y()));
    for (const QPoint plain : {at - QPoint(1, 1), at + QPoint(right + 1, bottom + 1), QPoint(0, 0),
                               QPoint(screen.width() - 1, screen.height() - 1)})
        QCOMPARE(picture.pixel(plain), wallpaperDesktopColour);
}

void GSettingsDesktopTest::showsThePicture_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("gnome at 300,200") << QStringLiteral("gnome") << QPoint(300, 200);
    QTest::newRow("gnome centred") << QStringLiteral("gnome") << QPoint(0, 0);
    QTest::newRow("cinnamon at 300,200") << QStringLiteral("cinnamon") << QPoint(300, 200);
    QTest::newRow("mate centred") << QStringLiteral("mate") << QPoint(0, 0);
}

void GSettingsDesktopTest::showsThePicture()
{
    QFETCH(QString, desktop);
    QFETCH(QPoint, origin);
    const GSettingsBackground& under = gsettingsBackground(desktop);

    const Result<> result = apply(under, origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QString path = gsettingsPicture(under);
    QCOMPARE(storedFiles(), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(QFileInfo(path).absolutePath(), WallpaperStore::directory());
    checkPicture(path, origin);
    const bool spanning = QGuiApplication::screens().size() > 1;
    QCOMPARE(gsettingsText(under, QStringLiteral("picture-options")),
             spanning ? QStringLiteral("spanned") : QStringLiteral("centered"));
    QCOMPARE(gsettingsText(under, QStringLiteral("primary-color")), QStringLiteral("#008080"));
    QCOMPARE(gsettingsText(under, QStringLiteral("color-shading-type")), QStringLiteral("solid"));
    if (under.otherKeys.contains(QStringLiteral("picture-uri-dark")))
        QCOMPARE(gsettingsGet(under, QStringLiteral("picture-uri-dark")), gsettingsGet(under, under.pictureKey));
}

void GSettingsDesktopTest::secondApplyReplacesTheFirst_data()
{
    QTest::addColumn<QString>("desktop");
    for (const GSettingsBackground& desktop : gsettingsBackgrounds())
        QTest::newRow(qPrintable(desktop.name)) << desktop.name;
}

void GSettingsDesktopTest::secondApplyReplacesTheFirst()
{
    QFETCH(QString, desktop);
    const GSettingsBackground& under = gsettingsBackground(desktop);
    // Another desktop's picture, named as Kelvo names its own.
    QVERIFY(WallpaperStore(QStringLiteral("other")).prepare());
    const QString others = WallpaperStore(QStringLiteral("xfce")).newPath(0);
    writeBytes(others, "not ours to remove");

    const Result<> first = apply(under, QPoint(300, 200));
    QVERIFY2(first.has_value(), qPrintable(first.error_or(QString())));
    const QString firstPath = gsettingsPicture(under);
    const Result<> second = apply(under, QPoint(40, 30));
    QVERIFY2(second.has_value(), qPrintable(second.error_or(QString())));

    const QString secondPath = gsettingsPicture(under);
    QVERIFY(secondPath != firstPath);
    QStringList expected{QFileInfo(others).fileName(), QFileInfo(secondPath).fileName()};
    expected.sort();
    QCOMPARE(storedFiles(), expected);
    checkPicture(secondPath, QPoint(40, 30));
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
    const QStringList keys = QStringList{gnome.pictureKey} + gnome.otherKeys;
    QStringList before;
    for (const QString& key : keys)
        before.append(gsettingsGet(gnome, key));
    const QStringList files = storedFiles();
    const QString value = variable == QLatin1String("DCONF_PROFILE") ? lockingProfile(gnome) : QStringLiteral("memory");
    QVERIFY(!value.isEmpty());
    const QString bitmap = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")),
               wallpaperWinIni(QPoint(40, 30), 0)
                   .replace("[Desktop]\r\n", "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) + "\r\n"));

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
    QStringList after;
    for (const QString& key : keys)
        after.append(gsettingsGet(gnome, key));
    QCOMPARE(after, before);
}

void GSettingsDesktopTest::takeTheBusDown()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The session's own bus, which it started.
    const QDBusReply<uint> pid = bus.interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    QVERIFY2(pid.isValid(), qPrintable(pid.error().message()));
    QCOMPARE(::kill(pid_t(pid.value()), SIGTERM), 0);
    QVERIFY(DesktopSession::waitUntil([] { return !QDBusConnection::sessionBus().isConnected(); }, 10000));
}

void GSettingsDesktopTest::failsWithTheBusDown_data()
{
    secondApplyReplacesTheFirst_data();
}

void GSettingsDesktopTest::failsWithTheBusDown()
{
    QFETCH(QString, desktop);
    const GSettingsBackground& under = gsettingsBackground(desktop);
    // What the earlier tests left; gsettings reads dconf's file, bus or none.
    const QStringList keys = QStringList{under.pictureKey} + under.otherKeys;
    QStringList before;
    for (const QString& key : keys)
        before.append(gsettingsGet(under, key));
    QVERIFY2(before.first().contains(QStringLiteral("kelvo-") + desktop), qPrintable(before.first()));
    takeTheBusDown();

    const Result<> result = apply(under, QPoint(300, 200));
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(desktop + QStringLiteral(": no session bus")),
             qPrintable(result.error_or(QString())));
    QCOMPARE(storedFiles(), QStringList());
    QStringList after;
    for (const QString& key : keys)
        after.append(gsettingsGet(under, key));
    QCOMPARE(after, before);
}

QTEST_MAIN(GSettingsDesktopTest)
#include "tst_gsettingsdesktop.moc"
