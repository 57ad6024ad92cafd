// A desktop that records every call the core makes, in order, and runs a scripted event loop,
// so that tests see start-up, events and shutdown exactly as a real backend would drive them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace tessaryn::testing {

class FakeDesktop final : public Desktop {
public:
    // One step of the event loop: the test delivers events to the core through `events`.
    using Step = std::function<void(DesktopEvents& events)>;

    std::vector<std::string> log;
    Size screen{1920, 1080};
    std::set<std::string> failing;              // calls, by their log text, that fail
    std::vector<std::pair<WindowRef, std::string>> top_level_windows;  // in the desktop's order
    std::vector<Step> loop;                     // run by run_event_loop, one after another
    std::optional<ControlId> focus;
    std::optional<MainWindowSetup> main_window;
    Rgb button_face{212, 208, 200};
    std::int64_t now_ms = 0;
    struct Timer {
        std::int32_t period = 0;
        std::int64_t due = 0;
    };
    std::map<ControlId, Timer> timers;           // the running ones
    std::map<CoreTimer, std::int64_t> core_timers;  // the pending ones, by when they fall due
    std::vector<std::string> shown_pages;  // by web_show_page, in order
    static constexpr WindowRef kMainWindow = 0x1000;

    bool init_embedding() override { return record("init_embedding"); }
    void release_embedding() override { record("release_embedding"); }
    Size primary_screen_size() override { return screen; }

    bool create_main_window(const MainWindowSetup& setup, DesktopEvents& sink) override {
        events_ = &sink;
        if (!record("create_main_window")) return false;
        main_window = setup;
        window_alive_ = true;
        return true;
    }
    WindowRef main_window_ref() override { return window_alive_ ? kMainWindow : 0; }
    void show_main_window() override { record("show_main_window"); }
    void destroy_main_window() override {
        record("destroy_main_window");
        window_alive_ = false;
        events_->on_main_window_destroyed();
    }

    bool create_push_button(ControlId id, const Rect& rect, std::string_view, const FontDesign&,
                            bool tab_stop) override {
        return record("create_push_button " + std::to_string(id) + " " + str(rect) + (tab_stop ? " tab_stop" : ""));
    }
    bool create_painted_area(ControlId id, const Rect& rect, std::string_view) override {
        return record("create_painted_area " + std::to_string(id) + " " + str(rect));
    }
    bool create_web_view(ControlId id, const Rect& rect) override {
        return record("create_web_view " + std::to_string(id) + " " + str(rect));
    }
    bool create_timer(ControlId id) override { return record("create_timer " + std::to_string(id)); }

    void stack_controls(std::span<const ControlId> top_to_bottom) override {
        std::string entry = "stack";
        for (ControlId id : top_to_bottom) entry += " " + std::to_string(id);
        record(entry);
    }
    void show_control(ControlId id) override { record("show_control " + std::to_string(id)); }

    void web_set_offline(ControlId id, bool offline) override {
        record("web_set_offline " + std::to_string(id) + (offline ? " true" : " false"));
    }
    void web_set_silent(ControlId id, bool silent) override {
        record("web_set_silent " + std::to_string(id) + (silent ? " true" : " false"));
    }
    void web_set_text_size(ControlId id, int level) override {
        record("web_set_text_size " + std::to_string(id) + " " + std::to_string(level));
    }
    void web_navigate(ControlId id, std::string_view url) override {
        record("web_navigate " + std::to_string(id) + " " + std::string(url));
    }
    void web_show_page(ControlId id, std::string_view html, std::string_view url) override {
        shown_pages.emplace_back(html);
        record("web_show_page " + std::to_string(id) + " " + std::string(url));
    }
    void web_end_page_process(ControlId id) override { record("web_end_page_process " + std::to_string(id)); }

    void start_timer(ControlId id, std::int32_t period_ms) override {
        record("start_timer " + std::to_string(id) + " " + std::to_string(period_ms));
        timers[id] = {period_ms, now_ms + period_ms};
    }
    void stop_timer(ControlId id) override {
        record("stop_timer " + std::to_string(id));
        timers.erase(id);
    }
    void start_core_timer(CoreTimer timer, std::int32_t delay_ms) override {
        record("start_core_timer " + name(timer) + " " + std::to_string(delay_ms));
        core_timers[timer] = now_ms + delay_ms;
    }
    void stop_core_timer(CoreTimer timer) override {
        record("stop_core_timer " + name(timer));
        core_timers.erase(timer);
    }
    std::int64_t monotonic_ms() override { return now_ms; }

    static std::string name(CoreTimer timer) {
        switch (timer) {
        case CoreTimer::game_view_retry:
            return "game_view_retry";
        case CoreTimer::game_view_response:
            return "game_view_response";
        case CoreTimer::game_view_hang:
            return "game_view_hang";
        }
        return "unknown";
    }

    // Moves the clock on by `ms`, delivering each tick and core timer that falls due on the way,
    // in time order.
    void advance(DesktopEvents& events, std::int64_t ms) {
        const std::int64_t until = now_ms + ms;
        for (;;) {
            auto tick = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it) {
                if (tick == timers.end() || it->second.due < tick->second.due) tick = it;
            }
            auto core = core_timers.end();
            for (auto it = core_timers.begin(); it != core_timers.end(); ++it) {
                if (core == core_timers.end() || it->second < core->second) core = it;
            }
            const bool core_first = core != core_timers.end() && (tick == timers.end() || core->second < tick->second.due);
            if (core_first && core->second <= until) {
                const CoreTimer timer = core->first;
                now_ms = core->second;
                core_timers.erase(core);
                events.on_core_timer(timer);
            } else if (!core_first && tick != timers.end() && tick->second.due <= until) {
                const ControlId id = tick->first;
                now_ms = tick->second.due;
                tick->second.due += tick->second.period;
                events.on_tick(id);
            } else {
                break;
            }
        }
        now_ms = until;
    }

    std::optional<ControlId> focused_control() override { return focus; }
    void focus_control(ControlId id) override {
        focus = id;
        record("focus_control " + std::to_string(id));
    }

    Rgb button_face_colour() override { return button_face; }

    WindowRef find_top_level_window(std::string_view title, WindowRef after) override {
        bool past_after = after == 0;
        for (const auto& [ref, window_title] : top_level_windows) {
            if (past_after && window_title == title) return ref;
            if (ref == after) past_after = true;
        }
        return 0;
    }
    void shell_open(std::string_view url, WindowRef owner) override {
        record("shell_open " + std::string(url) + " owner " + std::to_string(owner));
    }

    void show_error_box(std::string_view, std::string_view) override { record("show_error_box"); }

    int run_event_loop() override {
        record("run_event_loop");
        for (const Step& step : loop) {
            if (quit_code_) break;
            step(*events_);
        }
        return quit_code_.value_or(kLoopNeverQuit);
    }
    void post_quit(int code) override {
        record("post_quit " + std::to_string(code));
        quit_code_ = code;
    }

    static constexpr int kLoopNeverQuit = 1234;

    // The calls logged from the first one that starts with `prefix` on.
    std::vector<std::string> since(const std::string& prefix) const {
        for (auto it = log.begin(); it != log.end(); ++it) {
            if (it->rfind(prefix, 0) == 0) return {it, log.end()};
        }
        return {};
    }

private:
    static std::string str(const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    }
    bool record(const std::string& entry) {
        log.push_back(entry);
        return failing.count(entry) == 0;
    }

    DesktopEvents* events_ = nullptr;
    bool window_alive_ = false;
    std::optional<int> quit_code_;
};

// Loop steps for the common cases.
inline FakeDesktop::Step close_window() {
    return [](DesktopEvents& events) { events.on_close_request(); };
}

}  // namespace tessaryn::testing
