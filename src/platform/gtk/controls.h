// The controls on the main window: push buttons and painted areas, and what every control shares
// with the web views: its place and size, its stacking, showing, focus and release.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// Once for the main window's screen, before any push button.
void style_design_buttons(GdkScreen* screen);

bool create_push_button(State& state, ControlId id, const Rect& rect, std::string_view text, const FontDesign& font,
                        bool tab_stop);
bool create_painted_area(State& state, ControlId id, const Rect& rect, std::string_view text);

// Takes a new control's widget as control `id` at `rect`, sized for the window's scale.
Control& adopt_control(State& state, ControlId id, GtkWidget* widget, const Rect& rect);
// Sizes the control anew for the window's present scale.
void size_control(const State& state, const Control& control);
// Destroys every control's widget; the window's own destruction leaves them alive.
void release_controls(State& state);

void stack_controls(State& state, std::span<const ControlId> top_to_bottom);
// Puts the controls' windows back in their stacking, after one was mapped late: a window
// mapped goes on top of its siblings.
void restack_controls(State& state);
void show_control(State& state, ControlId id);
std::optional<ControlId> focused_control(State& state);
void focus_control(State& state, ControlId id);

}  // namespace tessaryn::gtk
