// The desktop on Linux: GTK 3 for the window and its controls, WebKitGTK for the game view,
// GIO for the default browser. Each part is a file of functions over one shared state; this
// class puts them behind the desktop interface.
#include "platform/desktop.h"
#include "platform/gtk/controls.h"
#include "platform/gtk/launch.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/process.h"
#include "platform/gtk/state.h"
#include "platform/gtk/timers.h"
#include "platform/gtk/web_context.h"
#include "platform/gtk/web_view.h"

namespace tessaryn {
namespace gtk {
namespace {

class GtkDesktop final : public Desktop {
public:
    GtkDesktop() { start_process(state_); }

    ~GtkDesktop() override {
        leave_session_bus(state_);
        end_web_views(state_);
        release_controls(state_);
        stop_core_timers(state_);
        release_web_context(state_);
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
    bool create_web_view(ControlId id, const Rect& rect) override { return gtk::create_web_view(state_, id, rect); }
    bool create_timer(ControlId) override { return true; }  // a GLib timeout needs nothing beforehand

    void stack_controls(std::span<const ControlId> top_to_bottom) override {
        gtk::stack_controls(state_, top_to_bottom);
    }
    void show_control(ControlId id) override { gtk::show_control(state_, id); }

    // Online is the engine's only mode: it has no cache-only loading to switch to.
    void web_set_offline(ControlId, bool) override {}
    void web_set_silent(ControlId id, bool silent) override { gtk::web_set_silent(state_, id, silent); }
    void web_set_text_size(ControlId id, int level) override { gtk::web_set_text_size(state_, id, level); }
    void web_navigate(ControlId id, std::string_view url) override { gtk::web_navigate(state_, id, url); }
    void web_show_page(ControlId id, std::string_view html, std::string_view url) override {
        gtk::web_show_page(state_, id, html, url);
    }
    void web_end_page_process(ControlId id) override { gtk::web_end_page_process(state_, id); }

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
    void shell_open(std::string_view url, WindowRef) override { open_in_default_browser(url, state_.launch); }

    void show_error_box(std::string_view title, std::string_view message) override {
        gtk::show_error_box(state_, title, message);
    }

    int run_event_loop() override { return gtk::run_event_loop(state_); }
    void post_quit(int code) override { gtk::post_quit(state_, code); }

private:
    State state_;
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Desktop> make_native_desktop() { return std::make_unique<gtk::GtkDesktop>(); }

}  // namespace tessaryn
