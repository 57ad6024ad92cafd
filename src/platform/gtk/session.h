// How the program lives in the user's session: its message bus, and the session's end.
#pragma once

#include <glib.h>

#include <array>

namespace tessaryn::gtk {

// Where the session has no message bus, GLib and libdbus start one for the program (through
// dbus-launch, and the accessibility bus launcher through that), and those outlive it. Gives
// the program a bus address that cannot be connected to instead, before anything looks for a
// bus (kSessionBusVariable); returns whether it did, so that programs started for the user can be
// spared it.
bool keep_off_autolaunched_bus();

// The session's end (SIGTERM, SIGHUP) and Ctrl+C in a terminal (SIGINT), delivered to `on_signal`
// on the main context instead of ending the process.
class TerminationSignals {
public:
    TerminationSignals(GSourceFunc on_signal, gpointer data);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::array<guint, 3> sources_{};
};

}  // namespace tessaryn::gtk
