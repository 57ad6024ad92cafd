#include "platform/gtk/web_sandbox.h"

#include <cstdio>

namespace tessaryn::gtk {
namespace {

// The engine starts its sandbox with these two programs, at these paths, and ends the whole
// program when they cannot make the namespaces it asks for. So the program first tries the same.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// Empty when bubblewrap could make the namespaces; else why not.
std::string why_the_sandbox_cannot_start(SandboxCheck& check) {
    if (check.process == nullptr) return check.spawn_error;
    gchar* errors = nullptr;
    GError* error = nullptr;
    std::string why;
    if (!g_subprocess_communicate_utf8(check.process, nullptr, nullptr, nullptr, &errors, &error)) {
        why = error->message;
    } else if (!g_subprocess_get_successful(check.process)) {
        why = errors != nullptr && *g_strstrip(errors) != '\0'
                  ? errors
                  : "bubblewrap ended with status " + std::to_string(g_subprocess_get_status(check.process));
    }
    if (error != nullptr) g_error_free(error);
    g_free(errors);
    return why;
}

}  // namespace

SandboxCheck start_sandbox_check() {
    const char* argv[] = {kBubblewrap, "--ro-bind", "/", "/", "--unshare-pid", "--unshare-net", "--unshare-uts",
                          "--unshare-ipc", "--die-with-parent", "--", kDbusProxy, "--version", nullptr};
    SandboxCheck check;
    GError* error = nullptr;
    check.process = g_subprocess_newv(argv, static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                                          G_SUBPROCESS_FLAGS_STDERR_PIPE),
                                      &error);
    if (check.process == nullptr) {
        check.spawn_error = error->message;
        g_error_free(error);
    }
    return check;
}

void sandbox_web_processes(WebKitWebContext* context, SandboxCheck& check, const char* program_name) {
    const std::string why = why_the_sandbox_cannot_start(check);
    drop_sandbox_check(check);
    if (why.empty()) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
        return;
    }
    std::fprintf(stderr, "%s: web pages run without the engine's sandbox, which cannot start here: %s\n",
                 program_name, why.c_str());
}

void drop_sandbox_check(SandboxCheck& check) {
    if (check.process != nullptr) g_object_unref(check.process);
    check.process = nullptr;
}

}  // namespace tessaryn::gtk
