// The engine's sandbox: each web process runs in namespaces of its own (bubblewrap), with a
// read-only view of the system, no network of its own and no access to the user's files.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

namespace tessaryn::gtk {

// A try of the namespaces that the engine asks for, run in the background from the program's
// first moment, so that making the game view does not wait for it.
struct SandboxCheck {
    GSubprocess* process = nullptr;
    std::string spawn_error;  // why the try could not even start
};

SandboxCheck start_sandbox_check();

// Before any view of the context exists, with the check's answer (waited for if it is not in
// yet): its web processes run in the sandbox where the sandbox can start; elsewhere (no user
// namespaces, bubblewrap missing) they run without it, and the program says so once on
// standard error. The check is then over.
void sandbox_web_processes(WebKitWebContext* context, SandboxCheck& check, const char* program_name);

// A check that nobody asked for the answer of (the program ended before making a view).
void drop_sandbox_check(SandboxCheck& check);

}  // namespace tessaryn::gtk
