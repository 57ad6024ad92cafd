// What the parts of the desktop share: the process's session, the main window, its controls and
// timers, the web engine, and the core that hears their events. Each part is a list of functions
// over this one state; gtk_desktop.cpp puts them behind the Desktop interface.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/launch.h"
#include "platform/gtk/web_sandbox.h"
#include "platform/gtk/x11_frame.h"

namespace tessaryn::gtk {

// Names the program in its messages and its folders of the game view's data and cache.
inline constexpr const char* kProgramName = "tessaryn-desktop";

struct State;

// Whether a web view's page process answers, as the program last told the core.
struct PageWatch {
    guint ask_source = 0;
    GCancellable* question = nullptr;  // the question under way, if any
    gint64 asked_us = 0;
    bool late = false;  // the question under way has gone unanswered too long
    bool reported_responsive = true;
};

struct Control {
    State* state = nullptr;
    ControlId id = 0;
    GtkWidget* widget = nullptr;  // referenced from creation until the window is gone
    Rect rect;
    guint timer = 0;
    bool silent = false;
    std::string own_page_for;  // the URL whose place the program's own page is taking
    PageWatch watch;           // web views only
};

struct CoreTimerSource {
    State* state = nullptr;
    CoreTimer timer{};
    guint source = 0;
};

struct State {
    DesktopEvents* events = nullptr;

    // The process in its session.
    std::array<guint, 3> termination_sources{};
    bool display_open = false;
    GCancellable* bus_cancellable = nullptr;
    GDBusConnection* session_bus = nullptr;  // held so that every launch finds it connected
    LaunchEnvironment launch;
    GtkWidget* error_box = nullptr;
    bool loop_running = false;
    bool close_requested = false;  // before the event loop ran
    int quit_code = 0;

    // The main window.
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    Rect outer;
    FrameExtents frame;

    std::map<ControlId, Control> controls;  // nodes stay put: signal handlers hold their address
    std::vector<ControlId> bottom_to_top;    // the controls' stacking
    std::map<CoreTimer, CoreTimerSource> core_timers;  // nodes stay put: the sources hold their address
    SandboxCheck sandbox_check;  // until the web context is made
    WebKitWebContext* web_context = nullptr;
};

}  // namespace tessaryn::gtk
