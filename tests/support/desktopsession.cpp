// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopsession.h"

#include "testsupport.h"

#include "platform/errnotext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

#include <algorithm>

#include <bit>
#include <csignal>
#include <memory>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives a test a private desktop session: its own home and XDG directories, its own D-Bus daemon,
// and programs started inside it, if need be as another user. The constructor makes the
// directories, points the process environment at them, starts the bus and exports its address; the
// start functions then copy that environment and hand it to launch, which keeps one Child per
// program. Teardown runs the other way round. The functions after the class look at the X screen
// from outside, each over a short-lived connection, and the wait functions poll them.
struct DesktopSession::Child {
    std::unique_ptr<QProcess> process;
    qint64 pid = 0;
    QString logPath;
};

namespace {

constexpr int busStartMs = 10000;
constexpr int childStartMs = 10000;
constexpr int killWaitMs = 5000;
constexpr int endGraceMs = 3000;

// Paired by index with sessionSubdirs: HOME points to "home", XDG_RUNTIME_DIR to "runtime". A new
// entry needs its partner at the same place in the other list.
const char* const sessionVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                        "XDG_RUNTIME_DIR"};
const char* const sessionSubdirs[] = {"home", "config", "data", "cache", "runtime"};

// An existing directory is accepted. The chmod sets the mode to exactly 0700 in that case too, and
// whatever the umask took away.
bool makePrivateDir(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::chmod(native.constData(), 0700) == 0;
}

// Needs root when the user is not the caller, since only root may give files away.
bool giveTo(const QString& path, SessionUser user)
{
    return ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// A session bus any user of the session may connect to: its socket lies in
// the session directory, which only root and the session's own users reach.
QByteArray busConfig(const QString& socketPath)
{
    // Without the allow rule for every user, a session bus accepts only its own user and root, and
    // programs started under another uid would be turned away.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path=") +
           QFile::encodeName(socketPath) +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <standard_session_servicedirs/>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow user=\"*\"/>\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

// Runs in the child between fork and exec, so only async-signal-safe calls.
void becomeChild(std::optional<SessionUser> user, pid_t parent)
{
    if (user && user->uid != ::geteuid()) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. A failure ends the child, so the program never runs with more rights than asked
        // for.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0) {
            static const char message[] = "desktopsession: could not switch user\n";
            [[maybe_unused]] auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(126);
        }
    }
    // Set after the switch, which clears it: a test that dies takes its
    // components with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the death signal was set, and then no signal would come. A
    // changed parent id shows this, and the child leaves by itself.
    if (::getppid() != parent)
        ::_exit(0);
}

// Only builds the path, such as <session>/user-65534; prepareUser makes the directory.
QString userBase(const QString& session, uid_t uid)
{
    return session + QStringLiteral("/user-%1").arg(uid);
}

// A uid without a passwd entry gives its number as text, so USER and LOGNAME are never empty for
// lack of an entry.
QString userName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

}  // namespace

// Stops at the first step that fails, with the reason in error_; valid_ turns true only after the
// last one. The destructor still runs after an early return and undoes what had been done by then.
DesktopSession::DesktopSession()
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory: %1").arg(dir_.errorString());
        return;
    }
    if (!makeDirectories())
        return;
    // Done before the bus starts, so that the daemon and the services it launches inherit the
    // session's directories and not the developer's own.
    for (std::size_t i = 0; i < std::size(sessionVariables); ++i)
        exportVariable(sessionVariables[i], QFile::encodeName(subdir(sessionSubdirs[i])));
    if (!startBus())
        return;
    exportVariable("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    valid_ = true;
}

DesktopSession::~DesktopSession()
{
    // Programs end in reverse order of starting, and the bus after them, so none loses its bus
    // while it is still shutting down.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        endProcess(*(*it)->process, endGraceMs);
    if (bus_)
        endProcess(*bus_, endGraceMs);
    restoreVariables();
}

QString DesktopSession::subdir(const char* name) const
{
    return dir_.path() + QLatin1Char('/') + QLatin1StringView(name);
}

bool DesktopSession::makeDirectories()
{
    for (const char* name : sessionSubdirs) {
        if (!makePrivateDir(subdir(name))) {
            error_ = QStringLiteral("cannot make %1: %2").arg(subdir(name), errnoText(errno));
            return false;
        }
    }
    if (!makePrivateDir(subdir("logs"))) {
        error_ = QStringLiteral("cannot make the log directory");
        return false;
    }
    return true;
}

// The daemon prints its address on standard output once it listens, so reading that line both
// yields the address and shows that the bus is ready.
bool DesktopSession::startBus()
{
    const QString configPath = subdir("bus.conf");
    writeBytes(configPath, busConfig(subdir("bus")));
    bus_ = std::make_unique<QProcess>();
    bus_->setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the direct child of this process; otherwise endProcess would
    // have nothing to stop.
    bus_->setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    bus_->setProcessEnvironment(environment());
    bus_->setStandardInputFile(QProcess::nullDevice());
    bus_->setStandardErrorFile(subdir("logs/bus.log"));
    const pid_t self = ::getpid();
    bus_->setChildProcessModifier([self] { becomeChild(std::nullopt, self); });
    bus_->start();
    QDeadlineTimer deadline(busStartMs);
    // Output may arrive in pieces, so the wait repeats until a full line is there. It ends early
    // if the daemon exits, and the empty address then leads to the error below.
    while (!bus_->canReadLine() && bus_->waitForReadyRead(int(deadline.remainingTime()))) {
    }
    busAddress_ = bus_->readLine().trimmed();
    if (busAddress_.isEmpty()) {
        error_ = QStringLiteral("the session bus did not start: %1 %2")
                     .arg(bus_->errorString(), QString::fromLocal8Bit(readBytes(subdir("logs/bus.log"))));
        endProcess(*bus_, 1000);
        return false;
    }
    return true;
}

void DesktopSession::exportVariable(const char* name, const QByteArray& value)
{
    // Whether the variable was set is kept apart from its value, because an empty variable and a
    // missing one both read as empty.
    saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv(name, value);
}

void DesktopSession::restoreVariables()
{
    // Going backwards matters when a name was exported twice: the oldest value is put back last
    // and so wins.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->wasSet)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
    saved_.clear();
}

QProcessEnvironment DesktopSession::environment() const
{
    // Read anew at each call, so it holds the session's variables and, once the bus is up, its
    // address.
    return QProcessEnvironment::systemEnvironment();
}

qint64 DesktopSession::start(const QString& program, const QStringList& args, const SessionEnvironment& extraEnv)
{
    QProcessEnvironment env = environment();
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it) {
        // A null value removes the variable from the program's environment; an empty but non-null
        // string sets it to nothing.
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return launch(program, args, env, std::nullopt);
}

// Looks for "nobody" by name first, then for uid 65534. Both need a passwd entry, as the group
// comes from there; without one the result is empty. An entry with uid 0 is refused.
std::optional<SessionUser> DesktopSession::unprivilegedUser()
{
    if (const passwd* entry = ::getpwnam("nobody"); entry && entry->pw_uid != 0)
        return SessionUser{entry->pw_uid, entry->pw_gid};
    constexpr uid_t fallback = 65534;
    if (const passwd* entry = ::getpwuid(fallback))
        return SessionUser{entry->pw_uid, entry->pw_gid};
    return std::nullopt;
}

// Empty until prepareUser has succeeded for this uid, which lets callers use it as the test for
// "already prepared".
QString DesktopSession::userDir(uid_t uid) const
{
    if (std::find(preparedUsers_.begin(), preparedUsers_.end(), uid) == preparedUsers_.end())
        return {};
    return userBase(dir_.path(), uid);
}

// Without root, startUnprivileged runs programs as the current user, so the session's own runtime
// directory is the answer. As root the result is empty until a program has been started as the
// unprivileged user.
QString DesktopSession::unprivilegedRuntimeDir() const
{
    if (::geteuid() != 0)
        return runtimeDir();
    const std::optional<SessionUser> user = unprivilegedUser();
    const QString dir = user ? userDir(user->uid) : QString();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/runtime");
}

// Makes the user's own set of directories once per session. The uid is recorded only when every
// step has worked, so a failed attempt is tried again by the next call.
bool DesktopSession::prepareUser(SessionUser user)
{
    if (!userDir(user.uid).isEmpty())
        return true;
    const QString base = userBase(dir_.path(), user.uid);
    // The user passes through the session directory to its own and the bus.
    bool ok =
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0711) == 0 && makePrivateDir(base) && giveTo(base, user);
    for (const char* name : sessionSubdirs) {
        const QString path = base + QLatin1Char('/') + QLatin1StringView(name);
        // After the first failure the short circuit skips the remaining steps.
        ok = ok && makePrivateDir(path) && giveTo(path, user);
    }
    if (!ok) {
        error_ = QStringLiteral("cannot prepare the directories of uid %1: %2").arg(user.uid).arg(errnoText(errno));
        return false;
    }
    preparedUsers_.push_back(user.uid);
    return true;
}

qint64 DesktopSession::startAs(SessionUser user, const QString& program, const QStringList& args,
                               const SessionEnvironment& extraEnv)
{
    // Switching users takes root; starting a program as the current user is allowed without it.
    if (::geteuid() != 0 && user.uid != ::geteuid()) {
        error_ = QStringLiteral("only root can start %1 as uid %2").arg(program).arg(user.uid);
        return -1;
    }
    if (!prepareUser(user))
        return -1;
    const QString base = userDir(user.uid);
    QProcessEnvironment env = environment();
    // Replaces the session's directories with the user's own, since the 0700 ones belong to the
    // user running the test. The caller's extra variables come later and can override these.
    for (std::size_t i = 0; i < std::size(sessionVariables); ++i)
        env.insert(QString::fromLatin1(sessionVariables[i]),
                   base + QLatin1Char('/') + QLatin1StringView(sessionSubdirs[i]));
    env.insert(QStringLiteral("USER"), userName(user.uid));
    env.insert(QStringLiteral("LOGNAME"), userName(user.uid));
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return launch(program, args, env, user);
}

qint64 DesktopSession::startUnprivileged(const QString& program, const QStringList& args,
                                         const SessionEnvironment& extraEnv)
{
    if (::geteuid() != 0)
        return start(program, args, extraEnv);
    const std::optional<SessionUser> user = unprivilegedUser();
    if (!user) {
        error_ = QStringLiteral("no unprivileged user to run %1 as").arg(program);
        return -1;
    }
    return startAs(*user, program, args, extraEnv);
}

// The running number keeps the logs of repeated starts of one program apart and in order: a count
// of 3 for /usr/bin/foo gives logs/03-foo.log.
QString DesktopSession::newLogPath(const QString& program)
{
    return subdir("logs") +
           QStringLiteral("/%1-%2.log").arg(++logCount_, 2, 10, QLatin1Char('0')).arg(QFileInfo(program).fileName());
}

// Common end of every start. Returns the process id, or -1 with error_ set; a program that did not
// start is not added to children_, so its id and log cannot be looked up.
qint64 DesktopSession::launch(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                              std::optional<SessionUser> user)
{
    auto child = std::make_unique<Child>();
    child->logPath = newLogPath(program);
    child->process = std::make_unique<QProcess>();
    QProcess& process = *child->process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(env);
    // HOME is taken from the finished environment, so an override by the caller also moves the
    // working directory.
    process.setWorkingDirectory(env.value(QStringLiteral("HOME")));
    process.setStandardInputFile(QProcess::nullDevice());
    // Merged channels send standard error to the same log file as standard output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(child->logPath);
    const pid_t self = ::getpid();
    process.setChildProcessModifier([user, self] { becomeChild(user, self); });
    process.start();
    if (!process.waitForStarted(childStartMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return -1;
    }
    // Kept separately because QProcess reports 0 once the program has ended, and logs are still
    // looked up by this id afterwards.
    child->pid = process.processId();
    children_.push_back(std::move(child));
    return children_.back()->pid;
}

// Ended programs stay in the list, so their logs can still be found. An unknown id gives null.
DesktopSession::Child* DesktopSession::find(qint64 pid) const
{
    for (const auto& child : children_) {
        if (child->pid == pid)
            return child.get();
    }
    return nullptr;
}

// Asks with SIGTERM first and kills after graceMs, then waits up to five more seconds for the exit
// to be collected. Does nothing for a process that has already ended.
void DesktopSession::endProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (process.waitForFinished(graceMs))
        return;
    process.kill();
    process.waitForFinished(killWaitMs);
}

void DesktopSession::end(qint64 pid, int graceMs)
{
    if (Child* child = find(pid))
        endProcess(*child->process, graceMs);
}

bool DesktopSession::isRunning(qint64 pid) const
{
    const Child* child = find(pid);
    // A zero wait collects an exit the event loop has not seen yet.
    return child && child->process->state() != QProcess::NotRunning && !child->process->waitForFinished(0);
}

QString DesktopSession::logPath(qint64 pid) const
{
    const Child* child = find(pid);
    return child ? child->logPath : QString();
}

QByteArray DesktopSession::log(qint64 pid) const
{
    const QString path = logPath(pid);
    return path.isEmpty() ? QByteArray() : readBytes(path);
}

// The bus log comes first, then each program's in order of starting, ended ones included.
QByteArray DesktopSession::logs() const
{
    QByteArray out = "==> dbus-daemon <==\n" + readBytes(subdir("logs/bus.log"));
    for (const auto& child : children_) {
        out += "==> " + QFile::encodeName(child->process->program()) + " (pid " + QByteArray::number(child->pid) +
               ") <==\n" + readBytes(child->logPath);
    }
    return out;
}

// Starts every copy before waiting for any, so that they overlap. All are waited for, up to a
// minute each, but only the first failure is returned; an empty string means that each ended
// normally with code 0.
QString DesktopSession::runTogether(const QString& program, const QProcessEnvironment& env, int count)
{
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < count; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->start(program, QStringList());
    }
    QString failure;
    for (const auto& run : runs) {
        const bool ended = run->waitForFinished(60000);
        if (failure.isEmpty() && (!ended || run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0))
            failure = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(run->readAllStandardError()));
    }
    return failure;
}

// Checks about every 20 ms and once more after the deadline, so the condition is tested at least
// once even with a timeout of 0, and a change during the last sleep still counts.
bool DesktopSession::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    constexpr int pollMs = 20;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        // Events are handled between checks so that the test's own windows and processes can move
        // on while it waits.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(pollMs);
    }
    return condition();
}

// --- The screen, read on an X connection of its own -----------------------

namespace {

// Windows come and go while the tree is read: their errors are ignored while
// one of these lives, on every Xlib connection of the process.
class IgnoredErrors {
public:
    // The handler belongs to the whole process, so the one found here is remembered and put back
    // at the end.
    explicit IgnoredErrors(Display* display) : display_(display), previous_(XSetErrorHandler(&ignore)) {}
    ~IgnoredErrors()
    {
        // X errors arrive late. Without this round trip, one from the last requests could reach
        // the restored handler, and Xlib's default one ends the process.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // A copy would put the old handler back a second time, perhaps while another object still
    // relies on its own.
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* display_;
    XErrorHandler previous_;
};

X11Display openDisplay()
{
    return X11Display(XOpenDisplay(nullptr));
}

// A channel scaled to 8 bits, whatever the visual's mask.
uint channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask has no lowest bit to shift down to, so it is answered before the shift is
    // worked out.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = (1UL << bits) - 1;
    // With mask 0xf800 and pixel 0x8000 the shift is 11 and the width 5 bits, so the value is 16
    // of 31 and the result 16 * 255 / 31 = 131. A full channel gives exactly 255.
    return uint(value * 255 / max);
}

QImage toQImage(XImage* image, const Visual* visual)
{
    // An image fetched from a pixmap carries no masks of its own, so the default visual's are used
    // instead.
    const unsigned long red = image->red_mask ? image->red_mask : visual->red_mask;
    const unsigned long green = image->green_mask ? image->green_mask : visual->green_mask;
    const unsigned long blue = image->blue_mask ? image->blue_mask : visual->blue_mask;
    QImage out(image->width, image->height, QImage::Format_RGB32);
    // In this common layout a pixel already has QRgb's order and rows are copied without a call
    // per pixel: 0x00123456 becomes 0xff123456, the unused top byte forced to opaque. Other
    // layouts go through XGetPixel and channel.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && red == 0xff0000 &&
                        green == 0xff00 && blue == 0xff;
    for (int y = 0; y < image->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (direct) {
            const auto* in = reinterpret_cast<const quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                line[x] = 0xff000000u | (in[x] & 0xffffffu);
            continue;
        }
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(int(channel(pixel, red)), int(channel(pixel, green)), int(channel(pixel, blue)));
        }
    }
    return out;
}

// Without a drawable the root window is read, which is the whole screen. The rectangle must lie
// inside the drawable, since X answers any other with an error; a null image means the fetch
// failed.
QImage grabRect(Display* display, const QRect& rect, Drawable drawable = None)
{
    const X11OwnedImage image(XGetImage(display, drawable ? drawable : DefaultRootWindow(display), rect.x(), rect.y(),
                                        uint(rect.width()), uint(rect.height()), AllPlanes, ZPixmap));
    if (!image)
        return {};
    return toQImage(image.get(), DefaultVisual(display, DefaultScreen(display)));
}

QRect screenRect(Display* display)
{
    const int screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// A window may list several types, and the desktop type counts at any place among the first 32. A
// missing property or one of another type gives false.
bool isDesktopType(Display* display, Window window, Atom typeAtom, Atom desktopAtom)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, typeAtom, 0, 32, False, XA_ATOM, &actualType, &format, &count, &after,
                           &raw) != Success)
        return false;
    const X11Data<unsigned char> data(raw);
    if (actualType != XA_ATOM || format != 32 || !data)
        return false;
    // Xlib hands out 32-bit items as longs, also where a long has 64 bits, so the data is read as
    // Atom and not as 32-bit integers.
    const auto* atoms = reinterpret_cast<const Atom*>(data.get());
    return std::find(atoms, atoms + count, desktopAtom) != atoms + count;
}

// Either half of WM_CLASS may match, the instance name or the class name, and the comparison is
// exact.
bool hasClass(Display* display, Window window, const QByteArray& wmClass)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0)
        return false;
    const X11Data<char> name(hint.res_name);
    const X11Data<char> klass(hint.res_class);
    return (name && wmClass == name.get()) || (klass && wmClass == klass.get());
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Searches depth first, the window itself before its children. A window that fails the test is
// still descended into, because a window manager may have put the wanted one inside a frame. One
// that vanishes meanwhile just ends its branch, which relies on the caller holding an
// IgnoredErrors.
bool findDesktopWindow(Display* display, Window window, const QByteArray& wmClass, Atom typeAtom, Atom desktopAtom)
{
    if (isViewable(display, window) && isDesktopType(display, window, typeAtom, desktopAtom) &&
        hasClass(display, window, wmClass))
        return true;
    Window root = None;
    Window parent = None;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &rawChildren, &count) == 0)
        return false;
    const X11Data<Window> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        if (findDesktopWindow(display, children.get()[i], wmClass, typeAtom, desktopAtom))
            return true;
    }
    return false;
}

}  // namespace

QImage grabScreen()
{
    const X11Display display = openDisplay();
    if (!display)
        return {};
    return grabRect(display.get(), screenRect(display.get()));
}

// Reads a pixmap id from a property of the root window. Gives None unless the property holds
// exactly one 32-bit item of type PIXMAP.
unsigned long rootPixmapNamed(const char* property)
{
    const X11Display display = openDisplay();
    if (!display)
        return None;
    Display* d = display.get();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), 0, 1, False, XA_PIXMAP, &type,
                           &format, &count, &after, &raw) != Success)
        return None;
    const X11Data<unsigned char> data(raw);
    return data && type == XA_PIXMAP && format == 32 && count == 1 ? *reinterpret_cast<const unsigned long*>(raw)
                                                                   : None;
}

QImage grabPixmap(unsigned long pixmap, const QRect& rect)
{
    const X11Display display = openDisplay();
    return display && pixmap != None ? grabRect(display.get(), rect, pixmap) : QImage();
}

QRgb screenPixel(QPoint point)
{
    const X11Display display = openDisplay();
    // A point off the screen is turned away here, before XGetImage could raise an error over it.
    if (!display || !screenRect(display.get()).contains(point))
        return 0;
    const QImage pixel = grabRect(display.get(), QRect(point, QSize(1, 1)));
    // The 0 for failure differs from a black pixel, which reads as 0xff000000 because the image is
    // opaque.
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

// Takes a new picture for every check. The check must cope with a null image, which it gets when
// the display cannot be opened.
bool waitForScreen(const std::function<bool(const QImage&)>& check, int timeoutMs)
{
    return DesktopSession::waitUntil([&check] { return check(grabScreen()); }, timeoutMs);
}

bool hasDesktopWindow(const QByteArray& wmClass)
{
    const X11Display display = openDisplay();
    if (!display)
        return false;
    const Atom typeAtom = XInternAtom(display.get(), "_NET_WM_WINDOW_TYPE", False);
    const Atom desktopAtom = XInternAtom(display.get(), "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    // Declared after the display, so it is destroyed first and its XSync still has an open
    // connection.
    const IgnoredErrors ignored(display.get());
    return findDesktopWindow(display.get(), DefaultRootWindow(display.get()), wmClass, typeAtom, desktopAtom);
}

bool waitForDesktopWindow(const QByteArray& wmClass, int timeoutMs)
{
    return DesktopSession::waitUntil([&wmClass] { return hasDesktopWindow(wmClass); }, timeoutMs);
}
