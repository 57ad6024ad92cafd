// The engine's sandbox: each web process runs in namespaces of its own (bubblewrap), with a
// read-only view of the system, no network of its own and no access to the user's files.
#pragma once

#include <webkit2/webkit2.h>

namespace tessaryn::gtk {

// Before any view of the context exists: its web processes run in the sandbox where the sandbox
// can start; elsewhere (no user namespaces, bubblewrap missing) they run without it, and the
// program says so once on standard error.
void sandbox_web_processes(WebKitWebContext* context, const char* program_name);

}  // namespace tessaryn::gtk
