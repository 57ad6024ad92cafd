// The event-loop timers: the repeating timers of the design's timer controls, and the core's own
// one-shot timers, each a GLib timeout of its own.
#pragma once

#include <cstdint>

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

void start_timer(State& state, ControlId id, std::int32_t period_ms);
void stop_timer(State& state, ControlId id);

void start_core_timer(State& state, CoreTimer timer, std::int32_t delay_ms);
void stop_core_timer(State& state, CoreTimer timer);
void stop_core_timers(State& state);

}  // namespace tessaryn::gtk
