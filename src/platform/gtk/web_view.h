// The game view in the web engine: the engine's context with the folders of its data, views made
// to play like a desktop game rather than a browser tab in the background (their sound starts
// with the page, their timers keep their pace while the window is minimised), what a page may do
// beyond its view, the program's own pages, and the text size.
#pragma once

#include <string_view>

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

bool create_web_view(State& state, ControlId id, const Rect& rect);
// Ends each view's page process, whatever it is doing, before the views go.
void end_web_views(State& state);

// Silent: the engine shows no dialog of its own for the page, nor asks the player to print or log in.
void web_set_silent(State& state, ControlId id, bool silent);
void web_set_text_size(State& state, ControlId id, int level);
void web_navigate(State& state, ControlId id, std::string_view url);
void web_show_page(State& state, ControlId id, std::string_view html, std::string_view url);
void web_end_page_process(State& state, ControlId id);

}  // namespace tessaryn::gtk
