// The label inside a push button.
#pragma once

#include <gtk/gtk.h>

namespace tessaryn::gtk {

// A label that asks for no height of its own, so that its button keeps its design size
// whatever the font makes of the text: lines that do not fit are cut at the button's edges, as
// on a multi-line push button. Without a font for the text, its substitute glyphs are wider and
// taller, and a plain label would grow the button over its neighbours.
GtkWidget* button_label_new(const char* utf8_text);

}  // namespace tessaryn::gtk
