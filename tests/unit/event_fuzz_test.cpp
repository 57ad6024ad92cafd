// The core's event entry points fed long random sequences of events, as a desktop might deliver
// them in any order, from fixed seeds: whatever comes, the program keeps its promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/program.h"
#include "fake_desktop.h"
#include "gameview/game_view.h"

namespace tessaryn {
namespace {

using testing::FakeDesktop;

constexpr std::array<std::uint32_t, 8> kSeeds{1, 2, 3, 5, 8, 13, 21, 34};
constexpr int kStepsPerRun = 5000;
constexpr int kStepsAfterShutdown = 500;

// Paints nothing itself; notes every drawing that could reach outside the dirty area.
class CheckingCanvas final : public Canvas {
public:
    Rect dirty;
    int drawings = 0;
    std::vector<std::string> outside;

    void fill_rect(const Rect& area, Rgb, const Rect& clip) override { check(intersect(area, clip), "fill"); }
    void fill_rect_in_quad(const Rect& area, Rgb, const Rect& clip, const std::array<Point, 4>&) override {
        check(intersect(area, clip), "quad fill");
    }
    std::int32_t line_height(const std::optional<FontDesign>&) override { return 14; }
    void draw_text(Point, std::string_view, const std::optional<FontDesign>&, Rgb, const Rect& clip) override {
        check(clip, "text");
    }

private:
    void check(const Rect& painted, const char* what) {
        ++drawings;
        if (painted.empty()) return;
        if (intersect(painted, dirty) != painted) {
            outside.push_back(std::string(what) + " at " + std::to_string(painted.left) + "," +
                              std::to_string(painted.top) + " " + std::to_string(painted.width) + "x" +
                              std::to_string(painted.height) + " outside the dirty " + std::to_string(dirty.left) +
                              "," + std::to_string(dirty.top) + " " + std::to_string(dirty.width) + "x" +
                              std::to_string(dirty.height));
        }
    }
};

// One run: the program under a random stream of events, the invariants checked after each.
class FuzzRun {
public:
    explicit FuzzRun(std::uint32_t seed) : random_(seed) {}

    void go() {
        for (int i = 0; i < kStepsPerRun; ++i) {
            desktop_.loop.push_back([this, i](DesktopEvents& events) {
                if (::testing::Test::HasFailure()) return;  // the first failure tells enough
                step_ = i;
                deliver_one(events);
                check();
            });
        }
        // A run that has not closed by then ends by one of the ways a window goes.
        desktop_.loop.push_back([this](DesktopEvents& events) {
            switch (pick(3)) {
            case 0:
                events.on_key_down(Key::escape, {});
                break;
            case 1:
                events.on_close_request();
                break;
            default:
                window_gone_ = true;
                events.on_main_window_destroyed();
                break;
            }
        });
        Program program(desktop_);
        EXPECT_EQ(program.run(), 0);
        EXPECT_EQ(count("post_quit"), 1) << "one quit request";
        EXPECT_TRUE(desktop_.timers.empty()) << "a timer runs after the window has gone";
        EXPECT_TRUE(desktop_.core_timers.empty()) << "a core timer is pending after the window has gone";

        // Shutdown is over: nothing an event does reaches the desktop or paints.
        const auto calls = desktop_.log.size();
        canvas_.drawings = 0;
        for (step_ = 0; step_ < kStepsAfterShutdown; ++step_) deliver_one(program);
        EXPECT_EQ(desktop_.log.size(), calls) << "a call after shutdown: " << desktop_.log.back();
        EXPECT_EQ(canvas_.drawings, 0) << "painted after shutdown";
    }

private:
    std::uint32_t pick(std::uint32_t n) { return random_() % n; }
    bool one_in(std::uint32_t n) { return pick(n) == 0; }

    ControlId any_control() {
        // Now and then one that does not exist.
        return one_in(20) ? static_cast<ControlId>(pick(5)) - 2 + (one_in(2) ? kControlCount + 2 : 0)
                          : static_cast<ControlId>(pick(kControlCount));
    }

    std::int32_t coordinate() { return static_cast<std::int32_t>(pick(3000)) - 1000; }

    std::string any_url() {
        static const std::array<const char*, 9> urls{
            "http://a.test/", "https://b.test/page?x=1", "HTTP://C.TEST/", "file:///etc/passwd", "javascript:1",
            "about:blank", "data:text/html,x", "", "x-unknown:y"};
        return urls[pick(urls.size())];
    }

    void deliver_one(DesktopEvents& events) {
        switch (pick(16)) {
        case 0:
        case 1:
            events.on_clicked(any_control());
            break;
        case 2:
            events.on_tick(any_control());
            break;
        case 3:
        case 4: {
            static const std::array<Key, 3> keys{Key::escape, Key::tab, Key::other};
            const Key key = keys[pick(keys.size())];
            // Esc closes; let it come seldom, so that most runs last their thousands of steps.
            if (key == Key::escape && !one_in(400)) break;
            events.on_key_down(key, Modifiers{one_in(2), one_in(3), one_in(4)});
            break;
        }
        case 5:
            events.on_focus_in();
            break;
        case 6:
            events.on_focus_out();
            break;
        case 7:  // the player moves the focus on the desktop's side
            desktop_.focus = one_in(5) ? std::nullopt : std::optional<ControlId>(any_control());
            break;
        case 8:
        case 9:
            canvas_.dirty = Rect{coordinate(), coordinate(), coordinate(), coordinate()};
            events.on_paint(any_control(), canvas_, canvas_.dirty);
            break;
        case 10:
            if (one_in(2000)) events.on_close_request();
            break;
        case 11:
            if (one_in(4000)) {
                window_gone_ = true;
                events.on_main_window_destroyed();
            }
            break;
        case 12: {
            const auto calls = count("shell_open");
            events.on_outside_request(any_control(), any_url(), one_in(2));
            if (count("shell_open") > calls) page_hand_overs_.push_back(desktop_.now_ms);
            break;
        }
        case 13:
            events.on_page_arrived(any_control(), any_url());
            if (one_in(3)) events.on_page_responsive(any_control(), one_in(2));
            break;
        case 14:
            events.on_load_failed(any_control(), any_url(), static_cast<LoadFailure>(pick(7)));
            if (one_in(3)) events.on_page_process_ended(any_control(), static_cast<PageProcessEnd>(pick(3)));
            break;
        case 15:  // time passes; the timers that fall due tick, the core's among them
            desktop_.advance(events, pick(4000));
            break;
        }
    }

    void check() {
        if (!canvas_.outside.empty()) {
            ADD_FAILURE() << "step " << step_ << ": painted " << canvas_.outside.front();
            canvas_.outside.clear();
        }
        ASSERT_LE(count("post_quit"), 1) << "step " << step_;
        window_gone_ = window_gone_ || count("destroy_main_window") > 0;
        if (window_gone_) {
            EXPECT_TRUE(desktop_.timers.empty()) << "step " << step_ << ": a timer outlives the window";
            EXPECT_TRUE(desktop_.core_timers.empty()) << "step " << step_ << ": a core timer outlives the window";
        }
        for (std::size_t i = 1; i < page_hand_overs_.size(); ++i) {
            ASSERT_GE(page_hand_overs_[i] - page_hand_overs_[i - 1], GameView::kHandOverIntervalMs)
                << "step " << step_ << ": a page got two addresses to the default browser too soon";
        }
    }

    long count(const std::string& call) const {
        return std::count_if(desktop_.log.begin(), desktop_.log.end(),
                             [&](const std::string& entry) { return entry.rfind(call, 0) == 0; });
    }

    std::mt19937 random_;
    FakeDesktop desktop_;
    CheckingCanvas canvas_;
    std::vector<std::int64_t> page_hand_overs_;  // the fake clock at each
    bool window_gone_ = false;
    int step_ = 0;
};

TEST(EventFuzz, RandomEventsKeepThePromisesOfStartAndShutdown) {
    for (const auto seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FuzzRun(seed).go();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tessaryn
