// The main window: a fixed frame of an exact outer size at the desktop's scale, over a layout
// of the controls on the button face's colour; the core hears its closing, keys and focus.
#pragma once

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

Size primary_screen_size(const State& state);

// Created hidden, realised, framed and placed; the core hears its events from now on.
bool create_main_window(State& state, const MainWindowSetup& setup, DesktopEvents& events);
WindowRef main_window_ref(const State& state);
void show_main_window(State& state);
void destroy_main_window(State& state);

Rgb button_face_colour(const State& state);

}  // namespace tessaryn::gtk
