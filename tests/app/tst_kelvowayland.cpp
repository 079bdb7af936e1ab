// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo in a Wayland session: its windows go through XWayland even where Qt
// would take the session's Wayland display, and without any X display it
// ends in one line. The session is a real sway, headless, with XWayland.

#include "support/desktopsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

#ifndef KELVO_EXECUTABLE
#define KELVO_EXECUTABLE "kelvo"
#endif

class TestKelvoWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowGoesThroughXWayland();
    void withoutXEndsInOneLine();

private:
    [[nodiscard]] SessionEnvironment waylandSession(const QString& display) const;

    std::unique_ptr<DesktopSession> session;
    QString waylandSocket;
    QByteArray xwaylandDisplay;
};

void TestKelvoWayland::initTestCase()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    const QString config = session->path() + QStringLiteral("/sway.config");
    const QString displayFile = QStringLiteral("xwayland-display");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // sway's children learn XWayland's display; the first one writes it down.
    file.write("output HEADLESS-1 resolution 1280x800\nxwayland enable\n"
               "exec sh -c 'echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/" +
               displayFile.toUtf8() + "\"'\n");
    file.close();
    QFile::setPermissions(config, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::WriteOwner);
    const qint64 sway = session->startUnprivileged(QStringLiteral("sway"), {QStringLiteral("-c"), config},
                                                   {{QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless")},
                                                    {QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1")},
                                                    {QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")},
                                                    {QStringLiteral("DISPLAY"), QString()}});
    QVERIFY2(sway > 0, qPrintable(session->errorString()));
    const QString runtime = session->unprivilegedRuntimeDir();
    const bool up = DesktopSession::waitUntil(
        [&] {
            return QFile::exists(runtime + QLatin1Char('/') + displayFile) &&
                   !QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System).isEmpty();
        },
        20000);
    QVERIFY2(up, session->logs().constData());
    waylandSocket =
        runtime + QLatin1Char('/') + QDir(runtime).entryList({QStringLiteral("wayland-?")}, QDir::System).first();
    QFile shown(runtime + QLatin1Char('/') + displayFile);
    QVERIFY(shown.open(QIODevice::ReadOnly));
    xwaylandDisplay = shown.readAll().trimmed();
    QVERIFY2(!xwaylandDisplay.isEmpty(), session->logs().constData());
}

void TestKelvoWayland::cleanupTestCase()
{
    session.reset();
}

// What a Wayland session gives its programs; `display` is XWayland's, or
// empty for none. Qt's own choice is left to Qt.
SessionEnvironment TestKelvoWayland::waylandSession(const QString& display) const
{
    return {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
            {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
            {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway")},
            {QStringLiteral("WAYLAND_DISPLAY"), waylandSocket},
            {QStringLiteral("DISPLAY"), display.isEmpty() ? QString() : display}};
}

// Qt takes the Wayland display of a Wayland session; Kelvo's desktop
// functions are X11's, so its window must be on XWayland. XWayland admits
// only the user it runs as, so Kelvo and the looker run as that user too.
void TestKelvoWayland::windowGoesThroughXWayland()
{
    const QString display = QString::fromLocal8Bit(xwaylandDisplay);
    const qint64 kelvo = session->startUnprivileged(QStringLiteral(KELVO_EXECUTABLE), {}, waylandSession(display));
    QVERIFY2(kelvo > 0, qPrintable(session->errorString()));
    const qint64 looker =
        session->startUnprivileged(QStringLiteral("timeout"),
                                   {QStringLiteral("20"), QStringLiteral("xdotool"), QStringLiteral("search"),
                                    QStringLiteral("--sync"), QStringLiteral("--classname"), QStringLiteral("kelvo")},
                                   {{QStringLiteral("DISPLAY"), display}});
    QVERIFY(DesktopSession::waitUntil([&] { return !session->isRunning(looker); }, 30000));
    const QByteArray found = session->log(looker).trimmed();
    QVERIFY2(!found.isEmpty() && found.split('\n').first().toULongLong() != 0, session->log(kelvo).constData());
    session->end(kelvo);
}

void TestKelvoWayland::withoutXEndsInOneLine()
{
    QProcessEnvironment env = session->environment();
    for (auto [name, value] : waylandSession(QString()).asKeyValueRange())
        value.isNull() ? env.remove(name) : env.insert(name, value);
    QProcess kelvo;
    kelvo.setProcessEnvironment(env);
    kelvo.start(QStringLiteral(KELVO_EXECUTABLE), {});
    QVERIFY(kelvo.waitForFinished(20000));
    QCOMPARE(kelvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kelvo.exitCode(), 1);
    const QByteArray said = kelvo.readAllStandardError();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.contains("XWayland"), said.constData());
}

QTEST_GUILESS_MAIN(TestKelvoWayland)
#include "tst_kelvowayland.moc"
