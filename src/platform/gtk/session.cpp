#include "platform/gtk/session.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/gtk/launch.h"

namespace tessaryn::gtk {
namespace {

// The per-user bus that GLib looks for when no address is given: $XDG_RUNTIME_DIR/bus, a
// socket of this user's.
bool user_bus_exists() {
    gchar* path = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    GStatBuf info{};
    const bool exists = g_stat(path, &info) == 0 && info.st_uid == geteuid() && S_ISSOCK(info.st_mode);
    g_free(path);
    return exists;
}

}  // namespace

bool keep_off_autolaunched_bus() {
    if (g_getenv(kSessionBusVariable) != nullptr || user_bus_exists()) return false;
    // No transport of this name exists, so every attempt to connect fails at once.
    g_setenv(kSessionBusVariable, "disabled:", TRUE);
    return true;
}

TerminationSignals::TerminationSignals(GSourceFunc on_signal, gpointer data) {
    constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    for (std::size_t i = 0; i < kSignals.size(); ++i) sources_[i] = g_unix_signal_add(kSignals[i], on_signal, data);
}

TerminationSignals::~TerminationSignals() {
    for (const guint source : sources_) {
        if (source != 0) g_source_remove(source);
    }
}

}  // namespace tessaryn::gtk
