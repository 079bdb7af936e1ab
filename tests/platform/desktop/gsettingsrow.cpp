// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/gsettingsrow.h"

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/sessionbus.h"
#include "support/desktopsession.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <csignal>

namespace {

// Runs the GSettings desktops as contract rows over one session and one dconf service, shared
// through lastingSession. A row looks up its schema and keys in a fixed table, and its checks run
// the gsettings tool and open the picture file the setting names, so no screen is read. Taking the
// bus away has two forms: end only points this process at another address and comeBack undoes it,
// while endBeforeReadBack stops the real bus and marks the process as used up for later rows.
const QString dconfService = QStringLiteral("ca.desrt.dconf");
constexpr int dconfStartMs = 10000;

// GLib fixes a process's home and runtime directories at their first use,
// and its GSettings keeps the session bus it first met, dead or not: the
// family shares one session for the whole run, and a bus ended in one case
// leaves this process's GSettings without one.
std::unique_ptr<DesktopSession>& lastingSession()
{
    static std::unique_ptr<DesktopSession> session;
    return session;
}

// Nothing here sets this back to false: once one row has ended the bus, unavailable gives a reason
// for every GSettings row in this process, whichever desktop it names.
bool& busEnded()
{
    static bool ended = false;
    return ended;
}

// The session's bus ended for good, as its own daemon ending would end it.
bool endTheBus()
{
    const QDBusReply<uint> pid =
        SessionBus().connection().interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    if (!pid.isValid() || ::kill(pid_t(pid.value()), SIGTERM) != 0)
        return false;
    // Set as soon as the signal is sent and before the wait, so the rows count the bus as ended
    // even if the wait times out. When the daemon's pid cannot be had or the signal fails, the
    // flag stays as it was.
    busEnded() = true;
    return DesktopSession::waitUntil([] { return !SessionBus().isConnected(); }, dconfStartMs);
}

class GSettingsRow final : public RowDesktop {
public:
    explicit GSettingsRow(const QString& name) : background_(gsettingsBackground(name)) {}

    [[nodiscard]] QString unavailable() const override
    {
        if (!busEnded())
            return {};
        return QStringLiteral("an earlier case ended the session bus this process's GSettings keeps; each row runs "
                              "in a process of its own under CTest (KELVO_CONTRACT_ROW=%1)")
            .arg(background_.name);
    }

    [[nodiscard]] Result<> start() override
    {
        // A reference to the shared pointer, so the session made below outlives this row and the
        // next row's start finds it and returns at once.
        std::unique_ptr<DesktopSession>& session = lastingSession();
        if (session)
            return {};
        session = std::make_unique<DesktopSession>();
        if (!session->isValid())
            return Unexpected(session->errorString());
        return startDconf(*session);
    }

    // No screen shows it here: the picture the setting names is the desktop.
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override
    {
        const QString path = gsettingsPicture(background_);
        const QImage picture(path);
        // A file that cannot be read gives a null image, which is reported here as 0x0. The size
        // has to match first because the samples are screen points, used below as pixel positions
        // in the picture with no offset.
        if (picture.size() != screen())
            return QStringLiteral("the picture \"%1\" is %2x%3, not the screen's size")
                .arg(path)
                .arg(picture.width())
                .arg(picture.height());
        return samplesMismatch(picture, samples);
    }

    // One picture, spanning every monitor.
    [[nodiscard]] int pictures() const override { return 1; }
    [[nodiscard]] std::optional<QStringList> namedPictures() override
    {
        return QStringList{gsettingsPicture(background_)};
    }
    // gsettings reads dconf's database, bus or none.
    [[nodiscard]] QString setting() override { return gsettingsKeys(background_); }

    bool end() override
    {
        // The old address is kept for comeBack, so end has to run first. Only this process's
        // environment changes: the bus and dconf keep running, and a new connection through the
        // variable looks for a socket under the session's directory that no bus listens on.
        address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(lastingSession()->path()) + "/no-bus-here");
        return true;
    }
    void comeBack() override { qputenv("DBUS_SESSION_BUS_ADDRESS", address_); }
    bool endBeforeReadBack() override { return endTheBus(); }

    [[nodiscard]] QByteArray logs() const override
    {
        // Before the first start, and after endGSettingsSession, there is no session to ask.
        return lastingSession() ? lastingSession()->logs() : QByteArray();
    }

private:
    // Refers to an entry of the static table in gsettingsBackgrounds, which outlives the rows.
    const GSettingsBackground& background_;
    QByteArray address_;
};

}  // namespace

const QList<GSettingsBackground>& gsettingsBackgrounds()
{
    // The flag after the picture key tells how its value is read: GNOME and Cinnamon hold a file
    // URI, MATE a plain path. GNOME's second picture key is listed among the others, so
    // gsettingsKeys shows it but gsettingsPicture does not follow it.
    static const QList<GSettingsBackground> all{
        {QStringLiteral("gnome"),
         QStringLiteral("org.gnome.desktop.background"),
         QStringLiteral("picture-uri"),
         true,
         {QStringLiteral("picture-uri-dark"), QStringLiteral("picture-options"), QStringLiteral("primary-color"),
          QStringLiteral("color-shading-type")}},
        {QStringLiteral("cinnamon"),
         QStringLiteral("org.cinnamon.desktop.background"),
         QStringLiteral("picture-uri"),
         true,
         {QStringLiteral("picture-options"), QStringLiteral("primary-color"), QStringLiteral("color-shading-type")}},
        {QStringLiteral("mate"),
         QStringLiteral("org.mate.background"),
         QStringLiteral("picture-filename"),
         false,
         {QStringLiteral("picture-options"), QStringLiteral("primary-color"), QStringLiteral("color-shading-type")}},
    };
    return all;
}

const GSettingsBackground& gsettingsBackground(const QString& name)
{
    for (const GSettingsBackground& background : gsettingsBackgrounds())
        if (background.name == name)
            return background;
    // qFatal ends the process, so an unknown name never reaches the end of the function without a
    // value.
    qFatal("no GSettings desktop %s", qPrintable(name));
}

QString gsettingsGet(const GSettingsBackground& background, const QString& key)
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), background.schema, key});
    // A failure comes back as text in parentheses in place of the value, so it shows up in a
    // comparison or a test's message. A tool that cannot be started takes this path too, as
    // waitForFinished then returns false.
    if (!gsettings.waitForFinished() || gsettings.exitCode() != 0)
        return QStringLiteral("(gsettings failed: %1)").arg(QString::fromLocal8Bit(gsettings.readAllStandardError()));
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

QString gsettingsText(const GSettingsBackground& background, const QString& key)
{
    QString value = gsettingsGet(background, key);
    // 'zoom' becomes zoom, while 100 passes unchanged. The size check keeps a lone quote from
    // counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString gsettingsPicture(const GSettingsBackground& background)
{
    const QString picture = gsettingsText(background, background.pictureKey);
    if (!background.pictureIsUri)
        return picture;
    const QUrl uri(picture);
    return uri.isLocalFile() ? uri.toLocalFile() : QStringLiteral("(not a file URI: %1)").arg(picture);
}

QString gsettingsKeys(const GSettingsBackground& background)
{
    QStringList lines;
    // Values keep their quotes here, as in "picture-options 'zoom'", and the picture key always
    // comes first. Each key costs one run of gsettings, five for GNOME.
    for (const QString& key : QStringList{background.pictureKey} + background.otherKeys)
        lines.append(key + QLatin1Char(' ') + gsettingsGet(background, key));
    return lines.join(QLatin1Char('\n'));
}

Result<> startDconf(DesktopSession& session)
{
    if (session.start(QStringLiteral("/usr/libexec/dconf-service")) < 0)
        return Unexpected(session.errorString());
    // A started process may not have claimed its bus name yet, so success waits for the name, for
    // up to 10 seconds.
    if (!DesktopSession::waitUntil([] { return sessionServiceAvailable(dconfService, false); }, dconfStartMs))
        return Unexpected(QStringLiteral("dconf did not come up: ") + QString::fromLocal8Bit(session.logs()));
    return {};
}

void endGSettingsSession()
{
    // Without a session this does nothing; after it, the next row's start would make a new one.
    lastingSession().reset();
}

std::unique_ptr<RowDesktop> makeGSettingsRow(const QString& name)
{
    return std::make_unique<GSettingsRow>(name);
}
