// The desktop on Linux: GTK 3 for the window and its controls, WebKitGTK for the game view,
// GIO for the default browser.
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "platform/desktop.h"
#include "platform/gtk/controls.h"
#include "platform/gtk/desktop_game.h"
#include "platform/gtk/gbk.h"
#include "platform/gtk/launch.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/page_policy.h"
#include "platform/gtk/process.h"
#include "platform/gtk/state.h"
#include "platform/gtk/timers.h"
#include "platform/gtk/web_sandbox.h"
#include "platform/gtk/x11_frame.h"

namespace tessaryn {
namespace gtk {
namespace {

// Text size levels as the engine's text zoom: level 2 is the engine's normal size.
constexpr std::array<double, 5> kTextZoom{0.7, 0.85, 1.0, 1.15, 1.3};

class GtkDesktop final : public Desktop {
public:
    GtkDesktop() { start_process(state_); }

    ~GtkDesktop() override {
        leave_session_bus(state_);
        release_controls(state_);
        stop_core_timers(state_);
        if (state_.web_context != nullptr) g_object_unref(state_.web_context);
        stop_termination_signals(state_);
    }

    // WebKitGTK needs no component services of the desktop.
    bool init_embedding() override { return true; }
    void release_embedding() override {}

    Size primary_screen_size() override { return gtk::primary_screen_size(state_); }

    bool create_main_window(const MainWindowSetup& setup, DesktopEvents& events) override {
        return gtk::create_main_window(state_, setup, events);
    }
    WindowRef main_window_ref() override { return gtk::main_window_ref(state_); }
    void show_main_window() override { gtk::show_main_window(state_); }
    void destroy_main_window() override { gtk::destroy_main_window(state_); }

    bool create_push_button(ControlId id, const Rect& rect, std::string_view text, const FontDesign& font,
                            bool tab_stop) override {
        return gtk::create_push_button(state_, id, rect, text, font, tab_stop);
    }
    bool create_painted_area(ControlId id, const Rect& rect, std::string_view text) override {
        return gtk::create_painted_area(state_, id, rect, text);
    }
    bool create_web_view(ControlId id, const Rect& rect) override;
    bool create_timer(ControlId) override { return true; }  // a GLib timeout needs nothing beforehand

    void stack_controls(std::span<const ControlId> top_to_bottom) override {
        gtk::stack_controls(state_, top_to_bottom);
    }
    void show_control(ControlId id) override { gtk::show_control(state_, id); }

    void web_set_offline(ControlId, bool) override;
    void web_set_silent(ControlId id, bool silent) override { state_.controls[id].silent = silent; }
    void web_set_text_size(ControlId id, int level) override;
    void web_navigate(ControlId id, std::string_view url) override {
        Control& control = state_.controls[id];
        if (control.widget == nullptr) return;
        control.own_page_for.clear();
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(control.widget), std::string(url).c_str());
    }
    void web_show_page(ControlId id, std::string_view html, std::string_view url) override;

    void start_timer(ControlId id, std::int32_t period_ms) override { gtk::start_timer(state_, id, period_ms); }
    void stop_timer(ControlId id) override { gtk::stop_timer(state_, id); }
    void start_core_timer(CoreTimer timer, std::int32_t delay_ms) override {
        gtk::start_core_timer(state_, timer, delay_ms);
    }
    void stop_core_timer(CoreTimer timer) override { gtk::stop_core_timer(state_, timer); }
    std::int64_t monotonic_ms() override { return g_get_monotonic_time() / 1000; }

    std::optional<ControlId> focused_control() override { return gtk::focused_control(state_); }
    void focus_control(ControlId id) override { gtk::focus_control(state_, id); }

    Rgb button_face_colour() override { return gtk::button_face_colour(state_); }

    // A launch through GIO takes no owner window, so no window of this desktop can serve as one.
    WindowRef find_top_level_window(std::string_view, WindowRef) override { return 0; }
    void shell_open(std::string_view url, WindowRef owner) override;

    void show_error_box(std::string_view title, std::string_view message) override {
        gtk::show_error_box(state_, title, message);
    }

    int run_event_loop() override { return gtk::run_event_loop(state_); }
    void post_quit(int code) override { gtk::post_quit(state_, code); }

private:
    static void report_page_events(Control& control);
    WebKitWebContext* web_context();

    State state_;
};

// Cookies and cache live where a browser keeps them, so that a player stays logged in. Where
// those folders cannot be written (a read-only home), the engine keeps everything in memory for
// the run: on disk it would lose the page's storage between one load and the next.
WebKitWebContext* GtkDesktop::web_context() {
    if (state_.web_context != nullptr) return state_.web_context;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), kProgramName, nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kProgramName, nullptr);
    auto writable = [](const gchar* dir) { return g_mkdir_with_parents(dir, 0700) == 0 && g_access(dir, W_OK) == 0; };
    const bool on_disk = writable(data_dir) && writable(cache_dir);
    WebKitWebsiteDataManager* data =
        on_disk ? webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                                  nullptr)
                : webkit_website_data_manager_new_ephemeral();
    state_.web_context = webkit_web_context_new_with_website_data_manager(data);
    sandbox_web_processes(state_.web_context, kProgramName);
    stop_downloads(state_.web_context);
    if (on_disk) {
        gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(state_.web_context), cookies,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
    }
    g_object_unref(data);
    g_free(cache_dir);
    g_free(data_dir);
    return state_.web_context;
}

bool GtkDesktop::create_web_view(ControlId id, const Rect& rect) {
    GtkWidget* view = new_game_view(web_context());
    if (view == nullptr) return false;
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    keep_full_pace_when_hidden(settings, kProgramName);
    // With acceleration a view this tall stays blank under a software renderer.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    Control& control = adopt_control(state_, id, view, rect);
    apply_page_policy(WEBKIT_WEB_VIEW(view), [&control](std::string_view url, bool user_gesture) {
        control.state->events->on_outside_request(control.id, url, user_gesture);
    });

    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
                         auto* c = static_cast<Control*>(data);
                         WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                         if (const char* uri = webkit_uri_request_get_uri(request)) {
                             c->state->events->on_outside_request(
                                 c->id, uri, webkit_navigation_action_is_user_gesture(action));
                         }
                         return static_cast<GtkWidget*>(nullptr);
                     }),
                     &control);
    // Silent: the engine shows no dialog of its own; scripts get the answer a dismissed one gives,
    // except that a page asking to be kept is left, so that it cannot hold the view on itself.
    g_signal_connect(view, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) -> gboolean {
                         if (!static_cast<Control*>(data)->silent) return FALSE;
                         const auto type = webkit_script_dialog_get_dialog_type(dialog);
                         if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                             webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                         }
                         return TRUE;
                     }),
                     &control);
    g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer data) {
                         return static_cast<gboolean>(static_cast<Control*>(data)->silent);
                     }),
                     &control);
    g_signal_connect(view, "authenticate",
                     G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) -> gboolean {
                         if (!static_cast<Control*>(data)->silent) return FALSE;
                         webkit_authentication_request_cancel(request);
                         return TRUE;
                     }),
                     &control);
    report_page_events(control);
    return true;
}

// Failures of the network as the core names them; other errors tell of loads the engine or the
// program stopped on purpose (a new navigation, a policy), which are not failures.
std::optional<LoadFailure> load_failure(const GError* error) {
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::host_not_found;
    if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED:
            return std::nullopt;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return LoadFailure::refused;
        case G_IO_ERROR_TIMED_OUT:
            return LoadFailure::timed_out;
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return LoadFailure::no_network;
        default:
            return LoadFailure::other;
        }
    }
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code != WEBKIT_NETWORK_ERROR_CANCELLED) {
        return LoadFailure::other;
    }
    if (g_str_has_prefix(g_quark_to_string(error->domain), "soup")) return LoadFailure::other;
    return std::nullopt;
}

// What the core hears of the engine's loads and of its page process.
void GtkDesktop::report_page_events(Control& control) {
    GtkWidget* view = control.widget;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                         if (event != WEBKIT_LOAD_COMMITTED) return;
                         auto* c = static_cast<Control*>(data);
                         const char* uri = webkit_web_view_get_uri(view);
                         const std::string arrived = uri != nullptr ? uri : "";
                         if (!c->own_page_for.empty() && arrived == c->own_page_for) {
                             c->own_page_for.clear();
                             return;
                         }
                         c->state->events->on_page_arrived(c->id, arrived);
                     }),
                     &control);
    // Only a failure before any page arrived replaces the page; the engine's own error page
    // would be laid out in the middle of the tall view, far below what the window shows.
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error,
                                    gpointer data) -> gboolean {
                         if (event != WEBKIT_LOAD_STARTED || uri == nullptr) return FALSE;
                         const auto why = load_failure(error);
                         if (!why) return FALSE;
                         auto* c = static_cast<Control*>(data);
                         c->state->events->on_load_failed(c->id, uri, *why);
                         return TRUE;
                     }),
                     &control);
    // A certificate the engine does not trust is never let through.
    g_signal_connect(view, "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView*, const char* uri, GTlsCertificate*, GTlsCertificateFlags,
                                    gpointer data) -> gboolean {
                         auto* c = static_cast<Control*>(data);
                         c->state->events->on_load_failed(c->id, uri != nullptr ? uri : "", LoadFailure::certificate);
                         return TRUE;
                     }),
                     &control);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                         if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                         auto* c = static_cast<Control*>(data);
                         c->state->events->on_page_process_ended(
                             c->id, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageProcessEnd::memory_limit
                                                                                      : PageProcessEnd::crashed);
                     }),
                     &control);
}

// The page is in the program's code page; the engine takes it as UTF-8. It stands in the place
// of `url`, so that going back and forth in the view's history finds it there.
void GtkDesktop::web_show_page(ControlId id, std::string_view html, std::string_view url) {
    Control& control = state_.controls[id];
    if (control.widget == nullptr) return;
    control.own_page_for = url;
    webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(control.widget), gbk_to_utf8(html).c_str(),
                                        control.own_page_for.c_str(), nullptr);
}

// Online is the engine's only mode: it has no cache-only loading to switch to.
void GtkDesktop::web_set_offline(ControlId, bool) {}

void GtkDesktop::web_set_text_size(ControlId id, int level) {
    GtkWidget* view = state_.controls[id].widget;
    if (view == nullptr || level < 0 || level >= static_cast<int>(kTextZoom.size())) return;
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), kTextZoom[static_cast<std::size_t>(level)]);
}

void GtkDesktop::shell_open(std::string_view url, WindowRef) { open_in_default_browser(url, state_.launch); }

}  // namespace
}  // namespace gtk

std::unique_ptr<Desktop> make_native_desktop() { return std::make_unique<gtk::GtkDesktop>(); }

}  // namespace tessaryn
