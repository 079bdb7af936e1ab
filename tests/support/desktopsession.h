// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private desktop session for the tests of the desktop backends: the real
// desktop components run on the test's own X display and session bus, with
// their own home and XDG directories, and are ended by the test itself.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

// A user without privileges, for the components that refuse to run as root.
struct SessionUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Variables for one child on top of the session's own; a null value removes
// the variable from the child's environment.
using SessionEnvironment = QHash<QString, QString>;

// While it lives: a temporary directory with home/, config/, data/, cache/ and
// runtime/ (0700), exported as HOME and the XDG_*_HOME / XDG_RUNTIME_DIR
// variables of this process, and a session bus of its own exported as
// DBUS_SESSION_BUS_ADDRESS. The old values come back when it goes. Every
// process it starts writes its output to a log of its own in the session
// directory, and is ended, newest first, by pid, when the session goes; the
// bus goes last. DISPLAY is left as it is (the test wrapper's own Xvfb).
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // False when the directories or the bus could not be made; errorString()
    // says why.
    [[nodiscard]] bool isValid() const { return valid_; }
    [[nodiscard]] QString errorString() const { return error_; }

    [[nodiscard]] QString path() const { return dir_.path(); }
    [[nodiscard]] QString home() const { return subdir("home"); }
    [[nodiscard]] QString configHome() const { return subdir("config"); }
    [[nodiscard]] QString dataHome() const { return subdir("data"); }
    [[nodiscard]] QString cacheHome() const { return subdir("cache"); }
    [[nodiscard]] QString runtimeDir() const { return subdir("runtime"); }
    [[nodiscard]] QByteArray busAddress() const { return busAddress_; }

    // Starts program with args in the session's environment plus extraEnv;
    // returns its pid, or -1 (errorString() says why).
    qint64 start(const QString& program, const QStringList& args = {}, const SessionEnvironment& extraEnv = {});

    // As start(), as the given user, which then gets home, XDG directories and
    // a runtime directory of its own (userDir(uid)/home, ... /runtime, owned
    // by it), so that this process's own runtime directory stays its own. It
    // shares the session bus. Running as another user needs root.
    qint64 startAs(SessionUser user, const QString& program, const QStringList& args = {},
                   const SessionEnvironment& extraEnv = {});
    // As startAs() with unprivilegedUser() when this process is root, else as
    // start().
    qint64 startUnprivileged(const QString& program, const QStringList& args = {},
                             const SessionEnvironment& extraEnv = {});
    // nobody (65534) or the first such user the system has.
    [[nodiscard]] static std::optional<SessionUser> unprivilegedUser();
    // The directory whose home/, config/, data/, cache/ and runtime/ a user's
    // children get; empty until startAs() has run for that user.
    [[nodiscard]] QString userDir(uid_t uid) const;
    // XDG_RUNTIME_DIR as the children started by startUnprivileged() see it.
    [[nodiscard]] QString unprivilegedRuntimeDir() const;

    // SIGTERM, then SIGKILL when it has not ended within graceMs. Only a
    // process this session started is touched.
    void end(qint64 pid, int graceMs = 3000);
    [[nodiscard]] bool isRunning(qint64 pid) const;
    // What the process wrote to stdout and stderr so far.
    [[nodiscard]] QByteArray log(qint64 pid) const;
    [[nodiscard]] QString logPath(qint64 pid) const;
    // Every log of the session, the bus's first, each under a header line,
    // for a failing test to print.
    [[nodiscard]] QByteArray logs() const;

    // The environment the children get before their extraEnv.
    [[nodiscard]] QProcessEnvironment environment() const;

    // Starts `count` runs of `program` at once and waits for them all; empty
    // when every one ended with status 0, else the first failure's stderr.
    [[nodiscard]] static QString runTogether(const QString& program, const QProcessEnvironment& env, int count);

    // Polls condition until it holds or timeoutMs has passed, sleeping and
    // processing events in between; the last answer is returned.
    [[nodiscard]] static bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

private:
    struct Child;
    struct SavedVariable {
        QByteArray name;
        QByteArray value;
        bool wasSet = false;
    };

    [[nodiscard]] QString subdir(const char* name) const;
    [[nodiscard]] bool makeDirectories();
    [[nodiscard]] bool startBus();
    void exportVariable(const char* name, const QByteArray& value);
    void restoreVariables();
    [[nodiscard]] bool prepareUser(SessionUser user);
    qint64 launch(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                  std::optional<SessionUser> user);
    [[nodiscard]] Child* find(qint64 pid) const;
    [[nodiscard]] QString newLogPath(const QString& program);
    static void endProcess(QProcess& process, int graceMs);

    QTemporaryDir dir_;
    bool valid_ = false;
    QString error_;
    std::unique_ptr<QProcess> bus_;
    QByteArray busAddress_;
    std::vector<std::unique_ptr<Child>> children_;
    std::vector<SavedVariable> saved_;
    std::vector<uid_t> preparedUsers_;
    int logCount_ = 0;
};

// The whole screen of $DISPLAY as its root window holds it, read on an X
// connection of its own; a null image when there is no display.
[[nodiscard]] QImage grabScreen();
// The pixmap a property of the root window names (_XROOTPMAP_ID,
// ESETROOT_PMAP_ID), or None.
[[nodiscard]] unsigned long rootPixmapNamed(const char* property);
// The part `rect` of `pixmap`, read back from the X server of $DISPLAY; a
// null image when it cannot be read.
[[nodiscard]] QImage grabPixmap(unsigned long pixmap, const QRect& rect);
// One pixel of the screen (0 when there is no display or it is off screen).
[[nodiscard]] QRgb screenPixel(QPoint point);
// Grabs the screen until check accepts it or timeoutMs has passed.
[[nodiscard]] bool waitForScreen(const std::function<bool(const QImage&)>& check, int timeoutMs);

// True once a mapped window of type _NET_WM_WINDOW_TYPE_DESKTOP whose WM_CLASS
// instance or class is wmClass is anywhere in $DISPLAY's window tree.
[[nodiscard]] bool hasDesktopWindow(const QByteArray& wmClass);
[[nodiscard]] bool waitForDesktopWindow(const QByteArray& wmClass, int timeoutMs);
