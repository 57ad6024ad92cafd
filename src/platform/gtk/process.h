// How the program lives in the user's session: its environment and names, the display, the
// message bus, the session's end, the event loop, and the box that reports a failed start.
#pragma once

#include <string_view>

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// Everything the process sets up before the core starts, in this order: the session bus kept
// off where there is none, the termination signals, the environment and names that the engine's
// processes inherit, GTK on the display, and the session bus connected in the background.
void start_process(State& state);

// Lets go of the session bus; an answer still to come finds nothing to touch.
void leave_session_bus(State& state);
// The termination signals end the process again as they would without the program.
void stop_termination_signals(State& state);

int run_event_loop(State& state);
void post_quit(State& state, int code);

// Modal over no window; without a display, on standard error.
void show_error_box(State& state, std::string_view title, std::string_view message);

}  // namespace tessaryn::gtk
