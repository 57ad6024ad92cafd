// What the core hears of a web view's loads and of its page process.
#pragma once

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// Once for the view of `control`, which lives as long as the control.
void report_page_events(Control& control);

}  // namespace tessaryn::gtk
