/*
 * Runs the timer controls' repeating ticks and the core's one-shot timers as GLib timeouts, each
 * handed the address of its map node in State, which stays put. Starting replaces any running
 * source for the same key; stopping removes it and zeroes the id, so a zero id means nothing is
 * pending.
 */
#include "platform/gtk/timers.h"

namespace tessaryn::gtk {
namespace {

gboolean on_tick(gpointer data) {
    auto* control = static_cast<Control*>(data);
    // Kept before the event, because the tick may call stop_timer or start_timer; a different id
    // afterwards means this source was replaced and must not tick again.
    const guint ticking = control->timer;
    control->state->events->on_tick(control->id);
    // Stopped or started anew by the tick: this source is done.
    return control->timer == ticking ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean on_core_timer_due(gpointer data) {
    auto* pending = static_cast<CoreTimerSource*>(data);
    pending->source = 0;  // one-shot: gone once this returns, whatever the event starts
    pending->state->events->on_core_timer(pending->timer);
    return G_SOURCE_REMOVE;
}

}  // namespace

void start_timer(State& state, ControlId id, std::int32_t period_ms) {
    // Creates the control when absent, and fills in state and id so that on_tick can reach the
    // core.
    Control& control = state.controls[id];
    control.state = &state;
    control.id = id;
    if (control.timer != 0) g_source_remove(control.timer);
    control.timer = g_timeout_add(static_cast<guint>(period_ms), on_tick, &control);
}

void stop_timer(State& state, ControlId id) {
    Control& control = state.controls[id];
    if (control.timer == 0) return;
    g_source_remove(control.timer);
    control.timer = 0;
}

void start_core_timer(State& state, CoreTimer timer, std::int32_t delay_ms) {
    // Otherwise an earlier source for this timer would fire too, since it points at the same node.
    stop_core_timer(state, timer);
    CoreTimerSource& pending = state.core_timers[timer];
    pending = {&state, timer, 0};
    pending.source = g_timeout_add(static_cast<guint>(delay_ms), on_core_timer_due, &pending);
}

void stop_core_timer(State& state, CoreTimer timer) {
    const auto found = state.core_timers.find(timer);
    if (found == state.core_timers.end() || found->second.source == 0) return;
    g_source_remove(found->second.source);
    found->second.source = 0;
}

void stop_core_timers(State& state) {
    // Entries stay in the map with a zero source.
    for (const auto& [timer, pending] : state.core_timers) stop_core_timer(state, timer);
}

}  // namespace tessaryn::gtk
