#include "platform/gtk/process.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/gtk/gbk.h"

namespace tessaryn::gtk {
namespace {

// The window's class, so that the desktop matches the running window to its desktop entry.
constexpr const char* kApplicationId = TESSARYN_APP_ID;
// The engine hands GLib's application name on to its web process as ASCII, every other byte
// a '?', and from there to the desktop's media controls and the sound server: so GLib's name
// is a Latin one.
constexpr const char* kApplicationName = "Tessaryn Desktop";
// The sound server hears the Chinese name through kSoundPropertiesVariable.
constexpr const char* kSoundProperties =
    "application.name='Tessaryn桌面版' application.id=" TESSARYN_APP_ID " application.icon_name=" TESSARYN_APP_ID;
constexpr const char* kDesktopPortal = "org.freedesktop.portal.Desktop";
// The session's end (SIGTERM, SIGHUP) and Ctrl+C in a terminal (SIGINT), delivered on the main
// context instead of ending the process.
constexpr std::array<int, 3> kTerminationSignals{SIGTERM, SIGHUP, SIGINT};

// The per-user bus that GLib looks for when no address is given: $XDG_RUNTIME_DIR/bus, a
// socket of this user's.
bool user_bus_exists() {
    gchar* path = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    GStatBuf info{};
    const bool exists = g_stat(path, &info) == 0 && info.st_uid == geteuid() && S_ISSOCK(info.st_mode);
    g_free(path);
    return exists;
}

// Where the session has no message bus, GLib and libdbus start one for the program (through
// dbus-launch, and the accessibility bus launcher through that), and those outlive it. Gives
// the program a bus address that cannot be connected to instead, before anything looks for a
// bus; returns whether it did, so that programs started for the user can be spared it.
bool keep_off_autolaunched_bus() {
    if (g_getenv(kSessionBusVariable) != nullptr || user_bus_exists()) return false;
    // No transport of this name exists, so every attempt to connect fails at once.
    g_setenv(kSessionBusVariable, "disabled:", TRUE);
    return true;
}

// A close request like any other; one that comes while the window is still being built waits
// for the event loop, and one that comes while the start-failure box is up dismisses it.
gboolean on_termination_signal(gpointer data) {
    auto* state = static_cast<State*>(data);
    if (state->error_box != nullptr) {
        gtk_dialog_response(GTK_DIALOG(state->error_box), GTK_RESPONSE_CLOSE);
    } else if (state->loop_running) {
        state->events->on_close_request();
    } else {
        state->close_requested = true;
    }
    return G_SOURCE_CONTINUE;
}

void watch_termination_signals(State& state) {
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        state.termination_sources[i] = g_unix_signal_add(kTerminationSignals[i], on_termination_signal, &state);
    }
}

// The name and icon the desktop shows for the program and its sound, so that the desktop's volume
// mixer lists the game's sound under the program's own name. Set before GTK and the engine start:
// the engine's processes take it from the program's environment.
void set_display_name(LaunchEnvironment& launch) {
    g_set_application_name(kApplicationName);
    std::string properties = kSoundProperties;
    if (const char* users = g_getenv(kSoundPropertiesVariable)) {
        launch.sound_properties = users;
        properties += " " + *launch.sound_properties;  // of two settings of a property the later wins: the user's
    }
    g_setenv(kSoundPropertiesVariable, properties.c_str(), TRUE);
}

// The engine runs its pages in a sandbox that reads the desktop's settings through the desktop
// portal, and each page process waits for that portal when it starts. Where the portal is not
// running yet (a desktop that starts it on demand), asking for it now has it up by then. The
// answer is not waited for.
void ask_for_desktop_portal(GDBusConnection* bus) {
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "StartServiceByName", g_variant_new("(su)", kDesktopPortal, 0U), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// Run in a thread of its own: a session bus that is slow to answer holds up nothing else.
void connect_session_bus(GTask* task, gpointer, gpointer, GCancellable* cancellable) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (bus == nullptr) {
        g_task_return_error(task, error);
        return;
    }
    ask_for_desktop_portal(bus);
    g_task_return_pointer(task, bus, g_object_unref);
}

// Not after the program has ended: the task is cancelled then and says nothing of the state.
void on_session_bus(GObject*, GAsyncResult* result, gpointer state) {
    if (auto* bus = static_cast<GDBusConnection*>(g_task_propagate_pointer(G_TASK(result), nullptr))) {
        static_cast<State*>(state)->session_bus = bus;
    }
}

gboolean on_close_requested_before_loop(gpointer state) {
    static_cast<State*>(state)->events->on_close_request();
    return G_SOURCE_REMOVE;
}

}  // namespace

void start_process(State& state) {
    state.launch.session_bus_kept_off = keep_off_autolaunched_bus();
    watch_termination_signals(state);
    state.bus_cancellable = g_cancellable_new();
    // The game view draws without acceleration, so the engine's GPU renderer, which it would
    // otherwise set up at start, is never used: without it the program takes 4 MiB less.
    if (g_getenv(kNoDmabufRenderer) == nullptr) {
        state.launch.no_dmabuf_renderer_set_here = g_setenv(kNoDmabufRenderer, "1", TRUE);
    }
    // Both in the background while GTK starts, which takes longer: the game view is made
    // without waiting for them. A launch of the default browser announces itself on the bus.
    state.sandbox_check = start_sandbox_check();
    GTask* bus = g_task_new(nullptr, state.bus_cancellable, on_session_bus, &state);
    g_task_run_in_thread(bus, connect_session_bus);
    g_object_unref(bus);
    // X11 first: only there can the program place its window and learn the frame size.
    gdk_set_allowed_backends("x11,*");
    g_set_prgname(kApplicationId);
    set_display_name(state.launch);
    state.display_open = gtk_init_check(nullptr, nullptr);
    // After the start-up, which would give the class a capital first letter.
    gdk_set_program_class(kApplicationId);
}

void leave_session_bus(State& state) {
    g_cancellable_cancel(state.bus_cancellable);
    g_object_unref(state.bus_cancellable);
    if (state.session_bus != nullptr) g_object_unref(state.session_bus);
}

void stop_termination_signals(State& state) {
    for (const guint source : state.termination_sources) {
        if (source != 0) g_source_remove(source);
    }
}

int run_event_loop(State& state) {
    state.loop_running = true;
    // Ahead of the timers that fell due meanwhile: the close was asked for before them.
    if (state.close_requested) g_idle_add_full(G_PRIORITY_HIGH, on_close_requested_before_loop, &state, nullptr);
    gtk_main();
    state.loop_running = false;
    return state.quit_code;
}

void post_quit(State& state, int code) {
    state.quit_code = code;
    gtk_main_quit();
}

void show_error_box(State& state, std::string_view title, std::string_view message) {
    const std::string utf8_title = gbk_to_utf8(title);
    const std::string utf8_message = gbk_to_utf8(message);
    if (!state.display_open) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgramName, utf8_title.c_str(), utf8_message.c_str());
        return;
    }
    state.error_box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                             utf8_message.c_str());
    gtk_window_set_title(GTK_WINDOW(state.error_box), utf8_title.c_str());
    gtk_dialog_run(GTK_DIALOG(state.error_box));
    gtk_widget_destroy(state.error_box);
    state.error_box = nullptr;
}

}  // namespace tessaryn::gtk
