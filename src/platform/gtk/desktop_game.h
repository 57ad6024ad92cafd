// What makes the game view play like a desktop game rather than a browser tab in the
// background: its sound starts with the page, and its timers keep their pace while the window is
// minimised.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tessaryn {
namespace gtk {

// The game view, allowed to start sound without waiting for the player's first click.
GtkWidget* new_game_view(WebKitWebContext* context);

// Keeps the page's timers at their pace while the window is minimised or covered.
void keep_full_pace_when_hidden(WebKitSettings* settings, const char* program_name);

}  // namespace gtk
}  // namespace tessaryn
