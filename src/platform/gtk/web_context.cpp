#include "platform/gtk/web_context.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/gtk/page_policy.h"
#include "platform/gtk/web_sandbox.h"
#include "platform/gtk/web_store.h"

namespace tessaryn::gtk {
namespace {

// A page process may take at most this much, and at most half the machine's memory: a game that
// leaks is ended and loaded again long before the desktop runs out.
constexpr std::uint64_t kMemoryLimitCapMiB = 4096;
// How often a page process looks at its memory; the engine's default of 30 s lets a page that
// allocates fast run gigabytes past the limit between two looks. Each look costs the idle page
// process some CPU, twice as much at every half second.
constexpr double kMemoryPollIntervalS = 1.0;
// Fractions of the limit: the engine starts giving back caches at the first, works harder at the
// second, and ends the process at the third. Close to the limit, so that a game well below it
// is left to run as it would without one.
constexpr double kConservativeThreshold = 0.8;
constexpr double kStrictThreshold = 0.9;
constexpr double kKillThreshold = 1.0;

std::uint64_t machine_memory_mib() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / (1024 * 1024);
}

WebKitMemoryPressureSettings* page_memory_limit() {
    const std::uint64_t machine = machine_memory_mib();
    const std::uint64_t limit = machine == 0 ? kMemoryLimitCapMiB : std::min(kMemoryLimitCapMiB, machine / 2);
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(limit));
    webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
    webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
    webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
    webkit_memory_pressure_settings_set_poll_interval(settings, kMemoryPollIntervalS);
    return settings;
}

bool writable_folder(const gchar* dir) { return g_mkdir_with_parents(dir, 0700) == 0 && g_access(dir, W_OK) == 0; }

}  // namespace

// Cookies and cache live where a browser keeps them, so that a player stays logged in. Where
// those folders cannot be written (a read-only home), the engine keeps everything in memory for
// the run: on disk it would lose the page's storage between one load and the next.
WebKitWebContext* web_context(State& state) {
    if (state.web_context != nullptr) return state.web_context;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), kProgramName, nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kProgramName, nullptr);
    const bool on_disk = writable_folder(data_dir) && writable_folder(cache_dir);
    WebKitWebsiteDataManager* data =
        on_disk ? webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                                  nullptr)
                : webkit_website_data_manager_new_ephemeral();
    WebKitMemoryPressureSettings* memory = page_memory_limit();
    state.web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                        "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    sandbox_web_processes(state.web_context, state.sandbox_check, kProgramName);
    stop_downloads(state.web_context);
    if (on_disk) {
        gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
        set_aside_if_unreadable(cookies, kProgramName);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(state.web_context), cookies,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
    }
    g_object_unref(data);
    g_free(cache_dir);
    g_free(data_dir);
    return state.web_context;
}

void release_web_context(State& state) {
    drop_sandbox_check(state.sandbox_check);
    if (state.web_context != nullptr) g_object_unref(state.web_context);
}

}  // namespace tessaryn::gtk
