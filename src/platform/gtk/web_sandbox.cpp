#include "platform/gtk/web_sandbox.h"

#include <cstdio>
#include <string>

namespace tessaryn::gtk {
namespace {

// The engine starts its sandbox with these two programs, at these paths, and ends the whole
// program when they cannot make the namespaces it asks for. So the program first tries the same.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// Empty when bubblewrap can make the namespaces the engine asks for; else why not.
std::string why_the_sandbox_cannot_start() {
    const char* argv[] = {kBubblewrap, "--ro-bind", "/", "/", "--unshare-pid", "--unshare-net", "--unshare-uts",
                          "--unshare-ipc", "--die-with-parent", "--", kDbusProxy, "--version", nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    std::string why;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, &errors, &status, &error) ||
        !g_spawn_check_wait_status(status, &error)) {
        why = errors != nullptr && *errors != '\0' ? g_strstrip(errors) : error->message;
    }
    if (error != nullptr) g_error_free(error);
    g_free(errors);
    return why;
}

}  // namespace

void sandbox_web_processes(WebKitWebContext* context, const char* program_name) {
    const std::string why = why_the_sandbox_cannot_start();
    if (why.empty()) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
        return;
    }
    std::fprintf(stderr, "%s: web pages run without the engine's sandbox, which cannot start here: %s\n",
                 program_name, why.c_str());
}

}  // namespace tessaryn::gtk
