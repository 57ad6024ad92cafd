// The web engine's context, shared by the views: where it keeps the player's data, the sandbox
// its page processes run in, and the memory they may take.
#pragma once

#include "platform/gtk/state.h"

namespace tessaryn::gtk {

// Made with the first view.
WebKitWebContext* web_context(State& state);
// After the views are gone.
void release_web_context(State& state);

}  // namespace tessaryn::gtk
