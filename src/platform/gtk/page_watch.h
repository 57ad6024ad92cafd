// Whether a web view's page process still answers. The engine finds a process unresponsive only
// when it is waiting for it (a load, the player's input), so a page that hangs while nobody plays
// would go unnoticed: the watch asks the page process a trivial question now and then.
#pragma once

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// From the view's creation on: tells the core whenever the page process stops answering or
// answers again.
void watch_page_process(Control& control);

// Before the view goes.
void stop_watching_page_process(Control& control);

}  // namespace tessaryn::gtk
