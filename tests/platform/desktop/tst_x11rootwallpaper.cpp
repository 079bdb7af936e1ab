// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on the real X root of the suite's display, with Qt's
// own connection open as in Kelvo: the root pixmap and its properties, the
// release of the pixmap an earlier run of Kelvo left, and the pixmaps of
// other programs, exited, forked or alive, that are never released; the root shown,
// replaced and gone as every desktop is, is tst_desktopcontract's. The suite
// watches the display through xcb connections of its own, which report
// errors as data instead of ending the process; other setters run in child
// processes of their own.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11rootwallpaper.h"
#include "platform/handle.h"
#include "support/testsupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

using Connection = UniqueHandle<PointerTraits<xcb_connection_t, xcb_disconnect>>;

void freeReply(void* reply)
{
    std::free(reply);
}
template <typename T> using Reply = UniqueHandle<PointerTraits<T, freeReply>>;

const char rootPixmapId[] = "_XROOTPMAP_ID";
const char esetrootPixmapId[] = "ESETROOT_PMAP_ID";

Connection connectToDisplay(const char* name = nullptr)
{
    Connection c(xcb_connect(name, nullptr));
    if (xcb_connection_has_error(c.get()))
        qFatal("cannot connect to the display");
    return c;
}

xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* screenOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return screenOf(c)->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<quint32> pixmapProperty(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootOf(c), atom(c, name), XCB_ATOM_ANY, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    quint32 id = 0;
    std::memcpy(&id, xcb_get_property_value(reply.get()), 4);
    return id;
}

void setRootProperty(xcb_connection_t* c, const char* name, xcb_atom_t type, quint32 value)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, rootOf(c), atom(c, name), type, 32, 1, &value);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void deleteRootProperties(xcb_connection_t* c)
{
    for (const char* name : {rootPixmapId, esetrootPixmapId})
        xcb_delete_property(c, rootOf(c), atom(c, name));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool exists(xcb_connection_t* c, quint32 drawable)
{
    return Reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), nullptr)).isValid();
}

// Gone as the server says it: the id names no drawable any more.
bool isFreed(xcb_connection_t* c, quint32 drawable)
{
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), &error));
    const Reply<xcb_generic_error_t> owned(error);
    return !reply && error && error->error_code == XCB_DRAWABLE;
}

// A round trip that a killed connection cannot make.
bool isAlive(xcb_connection_t* c)
{
    const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply && !xcb_connection_has_error(c);
}

xcb_pixmap_t createPixmap(xcb_connection_t* c, quint8 depth)
{
    const xcb_pixmap_t id = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, id, rootOf(c), 16, 16);
    return id;
}

xcb_window_t createWindow(xcb_connection_t* c)
{
    const xcb_window_t id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, rootOf(c), 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return id;
}

// Another setter, in a child process with a connection of its own: it makes
// a pixmap of the root's depth and names it in both properties. One that
// exits keeps its pixmap (RetainPermanent) and is reaped before the
// constructor returns; one that stays alive waits until finish() tells it to
// go, then reports whether its connection was still alive. They talk over a
// socket pair, whose sends to a child that is gone fail instead of raising
// SIGPIPE.
class SetterProcess {
public:
    enum Ending { Exits, StaysAlive };

    explicit SetterProcess(Ending ending, const char* display = nullptr)
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            qFatal("no socket pair for the setter process");
        pid_ = fork();
        if (pid_ == 0) {
            close(pair[0]);
            runSetter(ending, display, pair[1]);
        }
        close(pair[1]);
        channel_.reset(pair[0]);
        if (read(channel_.get(), &pixmap_, sizeof pixmap_) != sizeof pixmap_)
            pixmap_ = 0;
        if (ending == Exits)
            (void)finish();
    }
    ~SetterProcess() { (void)finish(); }
    SetterProcess(const SetterProcess&) = delete;
    SetterProcess& operator=(const SetterProcess&) = delete;

    // 0 when the setter made its pixmap and, if alive until now, kept its
    // connection; the process is reaped.
    int finish()
    {
        if (channel_) {
            // A byte rather than the end of the channel: later children hold copies of it.
            const char go = 1;
            (void)send(channel_.get(), &go, 1, MSG_NOSIGNAL);
            channel_.reset();
        }
        if (pid_ > 0) {
            int status = 0;
            status_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return status_;
    }
    [[nodiscard]] quint32 pixmap() const { return pixmap_; }

private:
    // Runs in the child, which leaves only through _exit (no Qt teardown).
    [[noreturn]] static void runSetter(Ending ending, const char* display, int channel)
    {
        xcb_connection_t* c = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(c))
            _exit(2);
        const quint32 id = createPixmap(c, screenOf(c)->root_depth);
        if (ending == Exits)
            xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        setRootProperty(c, rootPixmapId, XCB_ATOM_PIXMAP, id);
        setRootProperty(c, esetrootPixmapId, XCB_ATOM_PIXMAP, id);
        if (send(channel, &id, sizeof id, MSG_NOSIGNAL) != sizeof id)
            _exit(3);
        if (ending == StaysAlive) {
            char go = 0;
            if (read(channel, &go, 1) < 0)
                _exit(4);
            _exit(isAlive(c) ? 0 : 1);
        }
        xcb_disconnect(c);
        _exit(0);
    }

    pid_t pid_ = -1;
    FileDescriptor channel_;
    int status_ = -1;
    quint32 pixmap_ = 0;
};

// Whether `window` still answers as a window of its client: a property set
// on it reads back.
bool windowWorks(xcb_connection_t* c, xcb_window_t window)
{
    const char name[] = "still here";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 16), nullptr));
    return reply && xcb_get_property_value_length(reply.get()) == int(sizeof name - 1) &&
           std::memcmp(xcb_get_property_value(reply.get()), name, sizeof name - 1) == 0;
}

// A setter that daemonises: the process that connects makes a window and a
// pixmap, names the pixmap in both properties, forks and exits, and its
// child goes on with the connection. The server's X-Resource still names
// the process that connected, which has gone. The child waits until check()
// asks, then answers whether its connection and its window still work.
class ForkedSetter {
public:
    ForkedSetter()
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            qFatal("no socket pair for the forked setter");
        const pid_t connecting = fork();
        if (connecting == 0) {
            close(pair[0]);
            run(pair[1]);
        }
        close(pair[1]);
        channel_.reset(pair[0]);
        int status = 0;
        connectingExited_ =
            waitpid(connecting, &status, 0) == connecting && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (read(channel_.get(), &pixmap_, sizeof pixmap_) != sizeof pixmap_)
            pixmap_ = 0;
    }
    ~ForkedSetter() { (void)check(); }
    ForkedSetter(const ForkedSetter&) = delete;
    ForkedSetter& operator=(const ForkedSetter&) = delete;

    [[nodiscard]] bool connectingExited() const { return connectingExited_; }
    [[nodiscard]] quint32 pixmap() const { return pixmap_; }
    // True when the child's connection and window still work; it then ends.
    [[nodiscard]] bool check()
    {
        if (!channel_)
            return answer_;
        const char go = 1;
        char reply = 0;
        answer_ = send(channel_.get(), &go, 1, MSG_NOSIGNAL) == 1 && read(channel_.get(), &reply, 1) == 1 && reply == 1;
        channel_.reset();
        return answer_;
    }

private:
    // Runs in the children, which leave only through _exit (no Qt teardown).
    [[noreturn]] static void run(int channel)
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            _exit(2);
        const quint32 pixmap = createPixmap(c, screenOf(c)->root_depth);
        const xcb_window_t window = createWindow(c);
        setRootProperty(c, rootPixmapId, XCB_ATOM_PIXMAP, pixmap);
        setRootProperty(c, esetrootPixmapId, XCB_ATOM_PIXMAP, pixmap);
        if (!isAlive(c))
            _exit(3);
        const pid_t daemon = fork();
        if (daemon != 0)
            _exit(daemon > 0 ? 0 : 4);
        if (send(channel, &pixmap, sizeof pixmap, MSG_NOSIGNAL) != sizeof pixmap)
            _exit(5);
        char go = 0;
        if (read(channel, &go, 1) < 0)
            _exit(6);
        const char works = isAlive(c) && windowWorks(c, window) && isAlive(c) ? 1 : 0;
        (void)send(channel, &works, 1, MSG_NOSIGNAL);
        _exit(0);
    }

    FileDescriptor channel_;
    bool connectingExited_ = false;
    bool answer_ = false;
    quint32 pixmap_ = 0;
};

// Reads pixels back in the root visual's format, whatever its depth.
class PixelReader {
public:
    explicit PixelReader(xcb_connection_t* c) : c_(c)
    {
        const xcb_screen_t* screen = screenOf(c);
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == screen->root_visual)
                    masks_ = {v.data->red_mask, v.data->green_mask, v.data->blue_mask};
            }
        }
    }

    // The colour at (x, y) of `drawable`, each channel to the visual's precision.
    [[nodiscard]] QRgb at(quint32 drawable, int x, int y) const
    {
        const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, qint16(x), qint16(y), 1, 1, ~0u), nullptr));
        if (!reply)
            return 0;
        quint32 value = 0;
        const int length = std::min(xcb_get_image_data_length(reply.get()), 4);
        std::memcpy(&value, xcb_get_image_data(reply.get()), size_t(length));
        return qRgb(channel(value, masks_[0]), channel(value, masks_[1]), channel(value, masks_[2]));
    }

    // `rgb` as the visual can hold it.
    [[nodiscard]] QRgb held(QRgb rgb) const
    {
        return qRgb(qRed(rgb) & top(masks_[0]), qGreen(rgb) & top(masks_[1]), qBlue(rgb) & top(masks_[2]));
    }

private:
    static int channel(quint32 value, quint32 mask)
    {
        const int bits = std::popcount(mask);
        const int raw = int((value & mask) >> std::countr_zero(mask));
        return bits >= 8 ? raw >> (bits - 8) : raw << (8 - bits);
    }
    static int top(quint32 mask) { return 0xFF & (0xFF << (8 - std::min(8, std::popcount(mask)))); }

    xcb_connection_t* c_;
    std::array<quint32, 3> masks_{};
};

QString describe(QPoint p, QRgb colour)
{
    return QStringLiteral("(%1, %2) #%3").arg(p.x()).arg(p.y()).arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// A picture for the backend itself: red bands over the whole screen, or
// ones that fail part way.
class PlainPicture : public DesktopPicture {
public:
    PlainPicture(QSize size, int failingBand) : size_(size), failingBand_(failingBand) {}
    [[nodiscard]] QSize size() const override { return size_; }
    [[nodiscard]] QRgb colour() const override { return 0xFF00FF00; }
    [[nodiscard]] QRect bitmapArea() const override { return QRect(QPoint(0, 0), size_); }
    [[nodiscard]] int bandRows() const override { return 100; }
    [[nodiscard]] bool drawBand(QImage& band, QPoint at) override
    {
        if (at.y() / 100 == failingBand_)
            return false;
        band.fill(0xFFFF0000);
        return true;
    }

private:
    QSize size_;
    int failingBand_;
};

// An X server of the test's own that also takes clients over TCP, whose
// processes it cannot name.
class TcpXServer {
public:
    TcpXServer()
    {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-listen"),
                       QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("640x480x24")});
        while (!server_.canReadLine() && server_.waitForReadyRead(-1)) {
        }
        number_ = server_.readLine().trimmed();
    }
    ~TcpXServer()
    {
        server_.terminate();
        server_.waitForFinished(-1);
    }
    TcpXServer(const TcpXServer&) = delete;
    TcpXServer& operator=(const TcpXServer&) = delete;

    [[nodiscard]] bool started() const { return !number_.isEmpty(); }
    [[nodiscard]] QByteArray local() const { return ':' + number_; }
    [[nodiscard]] QByteArray overTcp() const { return "localhost:" + number_; }

private:
    QProcess server_;
    QByteArray number_;
};

// Runs `work` as the first process of a pid namespace of its own, two forks
// down so that the suite's own namespace stays as it is; gives its exit
// status, or nothing when no namespace can be made (it takes privilege).
std::optional<int> inOwnPidNamespace(const std::function<int()>& work)
{
    constexpr int noNamespace = 100;
    const pid_t middle = fork();
    if (middle == 0) {
        if (unshare(CLONE_NEWPID) != 0)
            _exit(noNamespace);
        const pid_t first = fork();
        if (first == 0)
            _exit(work());
        int status = 0;
        _exit(waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : noNamespace + 1);
    }
    int status = 0;
    if (waitpid(middle, &status, 0) != middle || !WIFEXITED(status))
        return noNamespace + 2;
    return WEXITSTATUS(status) == noNamespace ? std::nullopt : std::optional(WEXITSTATUS(status));
}

}  // namespace

class X11RootWallpaper : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsTheRootPixmap();
    void releasesThePreviousPixmap_data();
    void releasesThePreviousPixmap();
    void survivesTheNextSetter();
    void sparesWhatAnotherProgramLeft_data();
    void sparesWhatAnotherProgramLeft();
    void sparesASetterThatForked();
    void sparesALiveSetter();
    void sparesExitedSettersWhenThePropertiesDisagree();
    void sparesWhatAnotherPidNamespaceCannotTell();
    void sparesASetterOverTcp();
    void sparesWhatIsNotAPreviousPixmap_data();
    void sparesWhatIsNotAPreviousPixmap();
    void leavesTheRootWhenItFails_data();
    void leavesTheRootWhenItFails();

private:
    [[nodiscard]] bool setWallpaper(QPoint origin);

    std::unique_ptr<TemporaryWindowsDir> windir;
    Connection watcher;
    QString bitmapPath;
};

void X11RootWallpaper::init()
{
    QVERIFY(qtConnection());
    windir = std::make_unique<TemporaryWindowsDir>();
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(QSize(101, 61)));
    watcher = connectToDisplay();
    deleteRootProperties(watcher.get());
}

void X11RootWallpaper::cleanup()
{
    QVERIFY(isAlive(qtConnection()));
    watcher.reset();
    windir.reset();
}

bool X11RootWallpaper::setWallpaper(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    return SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, bitmapPath, 0) == 1;
}

void X11RootWallpaper::drawsTheRootPixmap()
{
    QVERIFY(setWallpaper(QPoint(300, 200)));

    xcb_connection_t* c = watcher.get();
    const auto pixmap = pixmapProperty(c, rootPixmapId);
    QVERIFY(pixmap);
    QCOMPARE(pixmapProperty(c, esetrootPixmapId), pixmap);
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, *pixmap), nullptr));
    QVERIFY(geometry);
    const xcb_screen_t* screen = screenOf(c);
    QCOMPARE(QSize(geometry->width, geometry->height), QSize(screen->width_in_pixels, screen->height_in_pixels));
    QCOMPARE(geometry->depth, screen->root_depth);

    const PixelReader pixels(c);
    const QRgb colour = pixels.held(wallpaperDesktopColour);
    const QList<std::pair<QPoint, QRgb>> samples{{{300, 200}, pixels.held(wallpaperPixel(0, 0))},
                                                 {{400, 260}, pixels.held(wallpaperPixel(100, 60))},
                                                 {{350, 230}, pixels.held(wallpaperPixel(50, 30))},
                                                 {{299, 200}, colour},
                                                 {{401, 260}, colour},
                                                 {{0, 0}, colour},
                                                 {{screen->width_in_pixels - 1, screen->height_in_pixels - 1}, colour}};
    for (xcb_drawable_t drawable : {xcb_drawable_t(*pixmap), xcb_drawable_t(rootOf(c))}) {
        QStringList actual;
        QStringList expected;
        for (const auto& [p, rgb] : samples) {
            actual.append(describe(p, pixels.at(drawable, p.x(), p.y())));
            expected.append(describe(p, rgb));
        }
        QCOMPARE(actual, expected);
    }
}

void X11RootWallpaper::releasesThePreviousPixmap_data()
{
    QTest::addColumn<QString>("setter");
    QTest::newRow("Kelvo's own, set just before") << QStringLiteral("kelvo");
    QTest::newRow("Kelvo's own, left by another process") << QStringLiteral("kelvo process");
}

// Kelvo's private connections leave their pixmaps behind; keeping them would
// leak a screen's worth of server memory per set, so the next run releases
// the one it recorded.
void X11RootWallpaper::releasesThePreviousPixmap()
{
    QFETCH(QString, setter);
    if (setter == QLatin1String("kelvo")) {
        QVERIFY(setWallpaper(QPoint(10, 10)));
    } else {
        const pid_t child = fork();
        if (child == 0) {
            X11RootDesktop root;
            PlainPicture picture(root.screen().value_or(QSize()), -1);
            _exit(root.show(picture).has_value() ? 0 : 1);
        }
        int status = 0;
        QVERIFY(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const quint32 previous = pixmapProperty(watcher.get(), esetrootPixmapId).value_or(0);
    QVERIFY(previous != 0);
    QVERIFY(exists(watcher.get(), previous));

    QVERIFY(setWallpaper(QPoint(20, 20)));
    const auto current = pixmapProperty(watcher.get(), esetrootPixmapId);
    QVERIFY(current && *current != previous);
    QVERIFY(exists(watcher.get(), *current));
    QVERIFY(isFreed(watcher.get(), previous));
}

void X11RootWallpaper::sparesWhatAnotherProgramLeft_data()
{
    QTest::addColumn<QString>("setter");
    QTest::newRow("a closed connection of this process") << QStringLiteral("connection");
    QTest::newRow("a setter process that exited") << QStringLiteral("process");
}

// Each leaves its pixmap behind as Kelvo does, but Kelvo cannot know the
// owner has gone (one that forked after connecting looks the same), so the
// root only stops naming it.
void X11RootWallpaper::sparesWhatAnotherProgramLeft()
{
    QFETCH(QString, setter);
    quint32 previous = 0;
    if (setter == QLatin1String("connection")) {
        // Closed at the end of this block; it carries the suite's process id.
        const Connection c = connectToDisplay();
        previous = createPixmap(c.get(), screenOf(c.get())->root_depth);
        setRootProperty(c.get(), rootPixmapId, XCB_ATOM_PIXMAP, previous);
        setRootProperty(c.get(), esetrootPixmapId, XCB_ATOM_PIXMAP, previous);
        xcb_set_close_down_mode(c.get(), XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        QVERIFY(isAlive(c.get()));
    } else {
        SetterProcess process(SetterProcess::Exits);
        QCOMPARE(process.finish(), 0);
        previous = process.pixmap();
    }
    QVERIFY(previous != 0);
    QVERIFY(exists(watcher.get(), previous));

    QVERIFY(setWallpaper(QPoint(20, 20)));
    const auto current = pixmapProperty(watcher.get(), esetrootPixmapId);
    const bool kept = exists(watcher.get(), previous);
    xcb_kill_client(watcher.get(), previous);
    QVERIFY(current && *current != previous);
    QVERIFY(pixmapProperty(watcher.get(), rootPixmapId) == current);
    QVERIFY(kept);
}

// kelvo-desktop sets the root while a setter that forked after connecting
// still uses its connection: it lives on, and its window still works.
void X11RootWallpaper::sparesASetterThatForked()
{
    ForkedSetter setter;
    QVERIFY(setter.connectingExited());
    QVERIFY(setter.pixmap() != 0);
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmapPath, QPoint(10, 10)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_DESKTOP"), QStringLiteral("x11-root"));
    env.insert(QStringLiteral("KELVO_WINDIR"), windir->path());
    QProcess kelvo;
    kelvo.setProcessEnvironment(env);
    kelvo.start(QStringLiteral(KELVO_DESKTOP), QStringList());
    QVERIFY(kelvo.waitForFinished(60000));

    QVERIFY2(kelvo.exitCode() == 0, kelvo.readAllStandardError().constData());
    const auto current = pixmapProperty(watcher.get(), esetrootPixmapId);
    QVERIFY(current && *current != setter.pixmap());
    QVERIFY(exists(watcher.get(), setter.pixmap()));
    QVERIFY(setter.check());
}

// The next setter kills the client that owns Kelvo's pixmap: a client long
// closed, never Kelvo itself.
void X11RootWallpaper::survivesTheNextSetter()
{
    QVERIFY(setWallpaper(QPoint(10, 10)));
    const auto pixmap = pixmapProperty(watcher.get(), esetrootPixmapId);
    QVERIFY(pixmap);

    xcb_kill_client(watcher.get(), *pixmap);
    QVERIFY(isAlive(watcher.get()));
    QVERIFY(!exists(watcher.get(), *pixmap));
    QVERIFY(isAlive(qtConnection()));
    QVERIFY(setWallpaper(QPoint(20, 20)));
}

// A running program that names its own pixmap in both properties is
// neither killed nor robbed of its pixmap; the root merely stops naming it.
void X11RootWallpaper::sparesALiveSetter()
{
    SetterProcess setter(SetterProcess::StaysAlive);
    QVERIFY(setter.pixmap() != 0);

    QVERIFY(setWallpaper(QPoint(10, 10)));
    const auto current = pixmapProperty(watcher.get(), esetrootPixmapId);
    QVERIFY(current && *current != setter.pixmap());
    QVERIFY(exists(watcher.get(), setter.pixmap()));
    QCOMPARE(setter.finish(), 0);
}

// Two setters that exited, each leaving a pixmap, and properties that name
// one each: neither is known to be the root's, so neither is released.
void X11RootWallpaper::sparesExitedSettersWhenThePropertiesDisagree()
{
    const SetterProcess first(SetterProcess::Exits);
    const SetterProcess second(SetterProcess::Exits);
    QVERIFY(first.pixmap() != 0 && second.pixmap() != 0);
    setRootProperty(watcher.get(), rootPixmapId, XCB_ATOM_PIXMAP, first.pixmap());

    QVERIFY(setWallpaper(QPoint(10, 10)));
    QVERIFY(exists(watcher.get(), first.pixmap()));
    QVERIFY(exists(watcher.get(), second.pixmap()));
    for (const quint32 pixmap : {first.pixmap(), second.pixmap()})
        xcb_kill_client(watcher.get(), pixmap);
    QVERIFY(isAlive(watcher.get()));
}

// Kelvo in a pid namespace of its own: the server's process ids name
// processes Kelvo cannot see, so an exited setter cannot be told from a live
// one, and nothing is released.
void X11RootWallpaper::sparesWhatAnotherPidNamespaceCannotTell()
{
    SetterProcess setter(SetterProcess::Exits);
    QCOMPARE(setter.finish(), 0);
    const auto status = inOwnPidNamespace([] {
        X11RootDesktop root;
        PlainPicture picture(root.screen().value_or(QSize()), -1);
        return root.show(picture).has_value() ? 0 : 1;
    });
    const bool kept = exists(watcher.get(), setter.pixmap());
    const auto current = pixmapProperty(watcher.get(), esetrootPixmapId);
    xcb_kill_client(watcher.get(), setter.pixmap());
    if (!status)
        QSKIP("no pid namespace can be made here (it takes CAP_SYS_ADMIN)");
    QCOMPARE(*status, 0);
    QVERIFY(current && *current != setter.pixmap());
    QVERIFY(kept);
}

// The server names no process for a client over TCP, so whether it has
// exited cannot be told; Kelvo itself is local there and knows its own.
void X11RootWallpaper::sparesASetterOverTcp()
{
    const TcpXServer server;
    QVERIFY(server.started());
    // The first client's ids, which Qt's connection has on the suite's display.
    const Connection c = connectToDisplay(server.local().constData());
    SetterProcess setter(SetterProcess::Exits, server.overTcp().constData());
    QCOMPARE(setter.finish(), 0);
    const xcb_setup_t* qt = xcb_get_setup(qtConnection());
    QVERIFY((setter.pixmap() & ~qt->resource_id_mask) != qt->resource_id_base);

    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.local());
    X11RootDesktop root;
    PlainPicture picture(root.screen().value_or(QSize()), -1);
    const bool done = root.show(picture).has_value();
    qputenv("DISPLAY", display);
    QVERIFY(done);
    const auto current = pixmapProperty(c.get(), esetrootPixmapId);
    QVERIFY(current && *current != setter.pixmap());
    QVERIFY(exists(c.get(), setter.pixmap()));
}

void X11RootWallpaper::sparesWhatIsNotAPreviousPixmap_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a window of a live client") << QStringLiteral("window");
    QTest::newRow("a pixmap of Qt's connection") << QStringLiteral("qt pixmap");
    QTest::newRow("an id that no longer exists") << QStringLiteral("freed pixmap");
    QTest::newRow("a pixmap of another depth") << QStringLiteral("bitmap");
    QTest::newRow("properties that disagree") << QStringLiteral("two pixmaps");
    QTest::newRow("a property not of type PIXMAP") << QStringLiteral("cardinal");
    QTest::newRow("_XROOTPMAP_ID alone") << QStringLiteral("one property");
}

// Each of these names a resource of a live client: killing it would end
// that client (Qt's connection ends Kelvo).
void X11RootWallpaper::sparesWhatIsNotAPreviousPixmap()
{
    QFETCH(QString, kind);
    const Connection owner = connectToDisplay();
    xcb_connection_t* c = kind == QLatin1String("qt pixmap") ? qtConnection() : owner.get();
    const quint8 depth = screenOf(c)->root_depth;
    quint32 id = kind == QLatin1String("window")   ? createWindow(c)
                 : kind == QLatin1String("bitmap") ? createPixmap(c, 1)
                                                   : createPixmap(c, depth);
    if (kind == QLatin1String("freed pixmap"))
        xcb_free_pixmap(c, id);
    const quint32 other = kind == QLatin1String("two pixmaps") ? createPixmap(c, depth) : id;
    const xcb_atom_t type = kind == QLatin1String("cardinal") ? XCB_ATOM_CARDINAL : XCB_ATOM_PIXMAP;
    setRootProperty(c, rootPixmapId, type, id);
    if (kind != QLatin1String("one property"))
        setRootProperty(c, esetrootPixmapId, type, other);

    QVERIFY(setWallpaper(QPoint(10, 10)));
    QVERIFY(isAlive(c));
    QVERIFY(isAlive(qtConnection()));
    if (kind != QLatin1String("freed pixmap"))
        QVERIFY(exists(watcher.get(), id));
    if (kind == QLatin1String("qt pixmap"))
        xcb_free_pixmap(c, id);
}

void X11RootWallpaper::leavesTheRootWhenItFails_data()
{
    QTest::addColumn<int>("failingBand");
    QTest::addColumn<QSize>("sizeChange");
    QTest::newRow("a band fails part way") << 3 << QSize();
    QTest::newRow("the first band fails") << 0 << QSize();
    QTest::newRow("a picture of another size") << -1 << QSize(1, 0);
}

void X11RootWallpaper::leavesTheRootWhenItFails()
{
    QFETCH(int, failingBand);
    QFETCH(QSize, sizeChange);
    QVERIFY(setWallpaper(QPoint(300, 200)));
    const auto before = pixmapProperty(watcher.get(), esetrootPixmapId);
    QVERIFY(before);

    X11RootDesktop root;
    PlainPicture picture(root.screen().value_or(QSize()) + sizeChange, failingBand);
    QVERIFY(!root.show(picture).has_value());
    QCOMPARE(pixmapProperty(watcher.get(), rootPixmapId), before);
    QCOMPARE(pixmapProperty(watcher.get(), esetrootPixmapId), before);
    QVERIFY(exists(watcher.get(), *before));
    const PixelReader pixels(watcher.get());
    QCOMPARE(describe({300, 200}, pixels.at(rootOf(watcher.get()), 300, 200)),
             describe({300, 200}, pixels.held(wallpaperPixel(0, 0))));
}

QTEST_MAIN(X11RootWallpaper)
#include "tst_x11rootwallpaper.moc"
