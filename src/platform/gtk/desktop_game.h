// What makes the game view play like a desktop game rather than a browser tab in the
// background: its sound starts with the page, its timers keep their pace while the window is
// minimised, and the desktop's volume mixer lists its sound under the program's own name.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/launch.h"

namespace tessaryn {
namespace gtk {

// The name and icon the desktop shows for the program and its sound. Called before GTK and
// the engine start: the engine's processes take it from the program's environment.
// Keeps the variable as the program found it in `launch`.
void set_display_name(LaunchEnvironment& launch);

// The game view, allowed to start sound without waiting for the player's first click.
GtkWidget* new_game_view(WebKitWebContext* context);

// Keeps the page's timers at their pace while the window is minimised or covered.
void keep_full_pace_when_hidden(WebKitSettings* settings, const char* program_name);

}  // namespace gtk
}  // namespace tessaryn
