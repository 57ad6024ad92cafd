// The game view before its first page. Mapped from the start, the view has the engine paint its
// empty document, all of its rows, just as the page process starts loading the game, and the
// game comes some 100 ms later for it. So the view is laid out at once, its page's viewport
// whole, but mapped only when its first page answers, visible to the page from its first
// script; the program paints a blank white page in its place until then.
#pragma once

#include <cairo.h>

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// Before the view's first navigation, and before any other handler of its policy decisions.
void map_on_first_page(Control& control);

// In the place of each view whose first page has not answered yet, a blank white page.
void draw_blank_views(const State& state, cairo_t* cr);

}  // namespace tessaryn::gtk
