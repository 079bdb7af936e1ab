// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/waylandoutputs.h"

#include "platform/errnotext.h"
#include "platform/handle.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>

#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// A stalled compositor must not hang the caller.
constexpr int waylandTimeoutMs = 5000;

using WaylandDisplay = UniqueHandle<PointerTraits<wl_display, wl_display_disconnect>>;
using WaylandRegistry = UniqueHandle<PointerTraits<wl_registry, wl_registry_destroy>>;
using XdgOutputManager = UniqueHandle<PointerTraits<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy>>;
using XdgOutput = UniqueHandle<PointerTraits<zxdg_output_v1, zxdg_output_v1_destroy>>;

// The release request exists only from version 3 of wl_output and tells the compositor that the
// client has finished with the output. On an output bound at a lower version only the client's own
// proxy can be destroyed.
void releaseOutput(wl_output* output)
{
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
}
using OutputProxy = UniqueHandle<PointerTraits<wl_output, releaseOutput>>;

// One wl_output and what it and its xdg-output said.
struct OutputState {
    OutputProxy output;
    XdgOutput xdgOutput;  // declared last, destroyed first
    QString name;         // xdg-output's, else wl_output's (version 4)
    QString outputName;
    QPoint position;  // in the compositor's layout (logical pixels)
    QSize logicalSize;
    bool hasLogical = false;
    QSize mode;  // the current mode: physical pixels
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int scale = 1;
};

// The output in the compositor's layout and in physical pixels: its mode's
// size (turned as the output is turned), at its layout position times its
// scale, as sway lays its outputs out for its clients' pictures.
WaylandOutput outputOf(const OutputState& state)
{
    // The mode is reported as it is before any turn, so a 1920x1080 mode with transform 1 or 5
    // becomes 1080x1920 here.
    QSize physical = state.mode;
    if (state.transform % 2 == 1)  // 90 or 270 degrees, flipped or not
        physical.transpose();
    // Without xdg-output the layout size follows from the whole-number scale: 3840x2160 at scale 2
    // gives 1920x1080. The lower bound of 1 keeps the divisor from being zero.
    const QSize logical = state.hasLogical ? state.logicalSize : physical / std::max(state.scale, 1);
    // Measured from the two sizes, not taken from wl_output's scale, which can only be a whole
    // number: 2560 pixels over 2048 give 1.25. An empty logical size falls back to 1.0 instead of
    // dividing by zero.
    const double scaleX = logical.width() > 0 ? double(physical.width()) / logical.width() : 1.0;
    const double scaleY = logical.height() > 0 ? double(physical.height()) / logical.height() : 1.0;
    // Each position is multiplied by the output's own ratio: layout x 2048 at 1.25 becomes 2560.
    // Neighbours with different scales therefore need not touch in physical pixels.
    const QRect geometry(
        QPoint(int(std::lround(state.position.x() * scaleX)), int(std::lround(state.position.y() * scaleY))), physical);
    const QString name = state.name.isEmpty() ? state.outputName : state.name;
    // Wayland's outputs carry no primary flag, so the one at the origin of the layout stands in
    // for it.
    return {QRect(state.position, logical), {name, geometry, geometry.topLeft() == QPoint(0, 0)}};
}

// One connection to the compositor, its globals and outputs; every wait
// gives up after waylandTimeoutMs.
class WaylandConnection {
public:
    // Must succeed before outputs() is called: its roundtrip collects the globals and binds the
    // outputs that outputs() then asks about.
    [[nodiscard]] Result<> connect();
    // The outputs with a name and a size, the primary first.
    [[nodiscard]] Result<QList<WaylandOutput>> outputs();
    [[nodiscard]] const QByteArrayList& globals() const { return globals_; }

private:
    [[nodiscard]] Result<> roundtrip();
    // False means a failed connection or a passed deadline alike; the caller cannot tell which.
    [[nodiscard]] bool dispatchOnce(const QDeadlineTimer& deadline);
    void addGlobal(std::uint32_t id, const char* interface, std::uint32_t version);
    void watchOutput(OutputState& state);

    // libwayland keeps a pointer to a listener and does not copy it, so these are static and
    // outlive the proxies.
    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener xdgOutputListener;

    // Declared first, so that every proxy goes before the display.
    WaylandDisplay display_;
    WaylandRegistry registry_;
    XdgOutputManager xdgOutputManager_;
    // Held by pointer because the listeners keep each state's address, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<OutputState>> outputs_;
    QByteArrayList globals_;
};

QString toText(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

// Removals are ignored, since a connection lives only for one reading of the outputs.
const wl_registry_listener WaylandConnection::registryListener{
    .global = [](void* data, wl_registry*, std::uint32_t id, const char* interface,
                 std::uint32_t version) { static_cast<WaylandConnection*>(data)->addGlobal(id, interface, version); },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

// `data` is the OutputState given in addGlobal(). Events of no interest still need a handler, as
// libwayland aborts when it has to call a null one.
const wl_output_listener WaylandConnection::outputListener{
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t transform) {
            auto* state = static_cast<OutputState*>(data);
            // A position from xdg-output outranks this one, even if the compositor sends its
            // geometry again later.
            if (!state->hasLogical)
                state->position = QPoint(x, y);
            state->transform = transform;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            // A compositor may list several modes; only the one flagged as current is in use.
            if (flags & WL_OUTPUT_MODE_CURRENT)
                static_cast<OutputState*>(data)->mode = QSize(width, height);
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<OutputState*>(data)->scale = factor; },
    .name = [](void* data, wl_output*,
               const char* name) { static_cast<OutputState*>(data)->outputName = toText(name); },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener WaylandConnection::xdgOutputListener{
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            auto* state = static_cast<OutputState*>(data);
            state->position = QPoint(x, y);
            // Raised by the position alone. The size sent along with it has arrived too by the
            // time outputs() reads the state, because a whole roundtrip lies between.
            state->hasLogical = true;
        },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width,
                       std::int32_t height) { static_cast<OutputState*>(data)->logicalSize = QSize(width, height); },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void* data, zxdg_output_v1*, const char* name) { static_cast<OutputState*>(data)->name = toText(name); },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

void WaylandConnection::addGlobal(std::uint32_t id, const char* interface, std::uint32_t version)
{
    // Copied, since the string belongs to the event being dispatched. An interface offered several
    // times, such as wl_output, is listed as often.
    globals_.append(QByteArray(interface));
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto state = std::make_unique<OutputState>();
        // Binding above the offered version is a protocol error, and the listener knows no event
        // later than version 4. A compositor offering 3 is bound at 3 and sends no name here,
        // which leaves the name to xdg-output.
        state->output.reset(static_cast<wl_output*>(
            wl_registry_bind(registry_.get(), id, &wl_output_interface, std::min<std::uint32_t>(version, 4))));
        wl_output_add_listener(state->output.get(), &outputListener, state.get());
        outputs_.push_back(std::move(state));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        // The manager may be announced before or after the outputs, so the xdg-outputs are not
        // made here but in outputs(), once all are known.
        xdgOutputManager_.reset(static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry_.get(), id, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3))));
    }
}

void WaylandConnection::watchOutput(OutputState& state)
{
    state.xdgOutput.reset(zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_.get(), state.output.get()));
    zxdg_output_v1_add_listener(state.xdgOutput.get(), &xdgOutputListener, &state);
}

Result<> WaylandConnection::connect()
{
    // Checked first because wl_display_connect() would try a default socket name if it were given
    // null.
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return Unexpected((QStringLiteral("WAYLAND_DISPLAY is not set")));
    display_.reset(wl_display_connect(name.constData()));
    if (!display_)
        return Unexpected((QStringLiteral("cannot connect to the Wayland display \"%1\": %2")
                               .arg(QString::fromLocal8Bit(name), errnoText(errno))));
    registry_.reset(wl_display_get_registry(display_.get()));
    wl_registry_add_listener(registry_.get(), &registryListener, this);
    return roundtrip();
}

// Waits for the events the compositor has for us, up to the deadline.
bool WaylandConnection::dispatchOnce(const QDeadlineTimer& deadline)
{
    wl_display* display = display_.get();
    // Preparing fails while events are still queued, so those are dispatched first. Once it
    // succeeds, the read must be either carried out or cancelled on every path below.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    // EAGAIN means only that the socket is full for now, so the wait goes on.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd entry{wl_display_get_fd(display), POLLIN, 0};
    int ready = 0;
    // The remaining time is worked out again after a signal. Once the deadline has passed it is 0,
    // so poll returns at once and the call ends as a timeout.
    do
        ready = ::poll(&entry, 1, int(deadline.remainingTime()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    // Reading only queues the events; the listeners run in the dispatch that follows.
    return wl_display_read_events(display) == 0 && wl_display_dispatch_pending(display) >= 0;
}

// Done once the compositor has answered everything asked so far.
Result<> WaylandConnection::roundtrip()
{
    static const wl_callback_listener doneListener{
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    bool done = false;
    // The compositor handles requests in order, so this callback fires after the events answering
    // earlier requests. It is declared after `done` and so destroyed before it, which keeps a late
    // event from writing to a dead variable.
    const UniqueHandle<PointerTraits<wl_callback, wl_callback_destroy>> callback(wl_display_sync(display_.get()));
    wl_callback_add_listener(callback.get(), &doneListener, &done);
    // One deadline spans the whole loop, so a steady stream of unrelated events cannot prolong the
    // wait.
    const QDeadlineTimer deadline(waylandTimeoutMs);
    while (!done)
        if (!dispatchOnce(deadline))
            return Unexpected((QStringLiteral("the compositor does not answer")));
    return {};
}

Result<QList<WaylandOutput>> WaylandConnection::outputs()
{
    // Without the manager, position, size and name come from wl_output alone.
    if (xdgOutputManager_)
        for (const auto& state : outputs_)
            watchOutput(*state);
    // Needed even without xdg-output: the outputs were bound while connect() was waiting, after
    // its sync request was sent, so their events may not have arrived yet.
    if (Result<> answered = roundtrip(); !answered)
        return Unexpected(answered.error());
    QList<WaylandOutput> outputs;
    for (const auto& state : outputs_) {
        const WaylandOutput output = outputOf(*state);
        if (output.physical.name.isEmpty() || output.physical.geometry.isEmpty() || output.logical.isEmpty())
            continue;
        // If several outputs sit at the origin, the one announced last comes first.
        if (output.physical.primary)
            outputs.prepend(output);
        else
            outputs.append(output);
    }
    if (outputs.isEmpty())
        return Unexpected(QStringLiteral("the compositor names no output with a size"));
    return outputs;
}

}  // namespace

double WaylandOutput::scale() const
{
    // The width alone decides, after any turn: 3840 over 1536 gives 2.5. outputs() drops entries
    // with an empty logical size, so its results never divide by zero.
    return double(physical.geometry.width()) / logical.width();
}

Result<WaylandOutputs> readWaylandOutputs()
{
    WaylandConnection connection;
    if (Result<> connected = connection.connect(); !connected)
        return Unexpected(connected.error());
    Result<QList<WaylandOutput>> outputs = connection.outputs();
    if (!outputs)
        return Unexpected(outputs.error());
    // The result holds plain values and no proxies, so it stays usable after the connection closes
    // on return. It is a snapshot and does not follow later changes.
    return WaylandOutputs{std::move(*outputs), connection.globals()};
}
