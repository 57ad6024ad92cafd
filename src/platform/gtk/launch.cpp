#include "platform/gtk/launch.h"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

namespace tessaryn::gtk {
namespace {

// A program launched from this one gets the environment the program was started with, not the
// name it gave its own sound.
void restore_environment(GAppLaunchContext* context, const LaunchEnvironment& environment) {
    if (environment.sound_properties) {
        g_app_launch_context_setenv(context, kSoundPropertiesVariable, environment.sound_properties->c_str());
    } else {
        g_app_launch_context_unsetenv(context, kSoundPropertiesVariable);
    }
    // The browser gets the session as it is, to find or start a bus of its own.
    if (environment.session_bus_kept_off) g_app_launch_context_unsetenv(context, kSessionBusVariable);
    // The browser, which may be built on the same engine, renders as it would without us.
    if (environment.no_dmabuf_renderer_set_here) g_app_launch_context_unsetenv(context, kNoDmabufRenderer);
}

void on_browser_ended(GPid ended, gint, gpointer) { g_spawn_close_pid(ended); }

void on_browser_spawned(GDesktopAppInfo*, GPid pid, gpointer) { g_child_watch_add(pid, on_browser_ended, nullptr); }

}  // namespace

// The default browser is started with posix_spawn, which does not copy the program's address
// space as GLib's default double fork does: with the web engine's memory mapped, that copying
// held the event loop for tens of milliseconds. posix_spawn cannot close the descriptors the
// browser must not inherit, so they are all made close-on-exec first (GLib's own spawns map the
// descriptors they pass on explicitly). Where that cannot be done, GLib launches as it would.
void open_in_default_browser(std::string_view url, const LaunchEnvironment& environment) {
    const std::string uri(url);
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    restore_environment(G_APP_LAUNCH_CONTEXT(context), environment);
    GError* error = nullptr;
    gchar* scheme = g_uri_parse_scheme(uri.c_str());
    GAppInfo* browser = scheme != nullptr ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    if (browser != nullptr && G_IS_DESKTOP_APP_INFO(browser) && close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        GList uris{const_cast<gchar*>(uri.c_str()), nullptr, nullptr};
        g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(browser), &uris, G_APP_LAUNCH_CONTEXT(context),
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
            nullptr, nullptr, on_browser_spawned, nullptr, &error);
    } else {
        g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
    }
    if (error != nullptr) g_error_free(error);
    if (browser != nullptr) g_object_unref(browser);
    g_free(scheme);
    g_object_unref(context);
}

}  // namespace tessaryn::gtk
