/*
 * Checks where the main window is placed and how keys and focus are handled. The free functions
 * centred_position, key_action, tab_cycle and next_focus are tested with table cases, and the same
 * behaviour is then checked through whole Program runs on FakeDesktop. The Keyboard fixture queues
 * event steps and appends a close before running, so every run ends. Tests set the fake's focus
 * field to model the player or another program moving the focus.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/design.h"
#include "app/main_window.h"
#include "app/program.h"
#include "fake_desktop.h"

namespace tessaryn {
namespace {

using testing::close_window;
using testing::FakeDesktop;

// A 1098 x 690 window goes to (screen - size) / 2 on each axis with integer division, which
// truncates toward zero. So 1920 x 1080 gives 822 / 2 = 411 and 390 / 2 = 195, while a width of
// 1024 gives -74 / 2 = -37: a small screen yields a negative origin rather than a clamped one.
TEST(Placement, CentresOnTheWholeScreenTruncatingTowardZero) {
    struct Case {
        Size screen;
        Point expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {411, 195}},
        {{1024, 768}, {-37, 39}},
        {{1023, 768}, {-37, 39}},   // -75 / 2 is -37, not -38
        {{1099, 691}, {0, 0}},
        {{800, 600}, {-149, -45}},
        {{1098, 690}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.width << "x" << c.screen.height);
        EXPECT_EQ(centred_position(c.screen, {1098, 690}), c.expected);

        // The same origin must reach the real window, as the outer rect the fake holds for it
        // after a run that only opens and closes.
        FakeDesktop desktop;
        desktop.screen = c.screen;
        desktop.loop = {close_window()};
        Program(desktop).run();
        ASSERT_TRUE(desktop.main_window);
        EXPECT_EQ(desktop.main_window->outer, (Rect{c.expected.x, c.expected.y, 1098, 690}));
    }
}

TEST(Keys, OnlyUnmodifiedEscAndTabOrShiftTabAreTheWindowsOwn) {
    struct Case {
        Key key;
        Modifiers modifiers;
        KeyAction expected;
    };
    const Case cases[] = {
        {Key::escape, {}, KeyAction::close},
        {Key::escape, {.shift = true}, KeyAction::pass_on},
        {Key::escape, {.ctrl = true}, KeyAction::pass_on},
        {Key::escape, {.alt = true}, KeyAction::pass_on},
        {Key::tab, {}, KeyAction::focus_next},
        {Key::tab, {.shift = true}, KeyAction::focus_previous},
        {Key::tab, {.ctrl = true}, KeyAction::pass_on},
        {Key::tab, {.shift = true, .ctrl = true}, KeyAction::pass_on},
        {Key::tab, {.alt = true}, KeyAction::pass_on},
        {Key::other, {}, KeyAction::pass_on},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.key) << " shift " << c.modifiers.shift << " ctrl "
                                          << c.modifiers.ctrl << " alt " << c.modifiers.alt);
        EXPECT_EQ(key_action(c.key, c.modifiers, true), c.expected);
    }
    // With the third argument false, even a plain Esc is passed on.
    EXPECT_EQ(key_action(Key::escape, {}, false), KeyAction::pass_on);
}

TEST(TabCycle, RunsThroughTheSixButtonsFromTheLatestInDesignOrder) {
    const std::vector<ControlId> expected = {按钮1, 按钮2, 按钮3, 按钮4, 按钮5, 按钮6};
    EXPECT_EQ(tab_cycle(design()), expected);
}

TEST(TabCycle, TabAndShiftTabWalkTheCycleAndWrap) {
    const auto cycle = tab_cycle(design());
    struct Case {
        std::optional<ControlId> from;
        ControlId tab;
        ControlId shift_tab;
    };
    const Case cases[] = {
        {按钮1, 按钮2, 按钮6},
        {按钮2, 按钮3, 按钮1},
        {按钮3, 按钮4, 按钮2},
        {按钮4, 按钮5, 按钮3},
        {按钮5, 按钮6, 按钮4},
        {按钮6, 按钮1, 按钮5},
        {超文本浏览框1, 按钮1, 按钮6},  // focus inside the game page
        {标签1, 按钮2, 按钮1},         // a control outside the cycle, between 按钮2 and 按钮1 in design order
        {std::nullopt, 按钮1, 按钮6},
    };
    for (const auto& c : cases) {
        // No starting focus is traced as -1.
        SCOPED_TRACE(c.from.value_or(-1));
        EXPECT_EQ(next_focus(cycle, c.from, true), c.tab);
        EXPECT_EQ(next_focus(cycle, c.from, false), c.shift_tab);
    }
    // An empty cycle gives no target.
    EXPECT_EQ(next_focus({}, 按钮1, true), std::nullopt);
}

// desktop is declared before program, so it is constructed first and already exists when program
// is built from it; run appends the closing step last so every loop ends.
struct Keyboard : ::testing::Test {
    FakeDesktop desktop;
    Program program{desktop};
    std::vector<FakeDesktop::Step> steps;

    void run() {
        steps.push_back(close_window());
        desktop.loop = steps;
        ASSERT_EQ(program.run(), 0);
    }
};

TEST_F(Keyboard, TabKeysMoveTheFocusAndGoNoFurther) {
    desktop.focus = 超文本浏览框1;
    // From the game page, Tab, Tab, Shift+Tab, Shift+Tab reach 按钮1, 按钮2, 按钮1 and 按钮6, the four
    // focus_control calls expected below; Ctrl+Tab and other keys return false and log nothing.
    steps = {[](DesktopEvents& e) { EXPECT_TRUE(e.on_key_down(Key::tab, {})); },
             [](DesktopEvents& e) { EXPECT_TRUE(e.on_key_down(Key::tab, {})); },
             [](DesktopEvents& e) { EXPECT_TRUE(e.on_key_down(Key::tab, {.shift = true})); },
             [](DesktopEvents& e) { EXPECT_TRUE(e.on_key_down(Key::tab, {.shift = true})); },
             [](DesktopEvents& e) { EXPECT_FALSE(e.on_key_down(Key::tab, {.ctrl = true})); },
             [](DesktopEvents& e) { EXPECT_FALSE(e.on_key_down(Key::other, {})); }};
    run();
    const std::vector<std::string> expected = {"run_event_loop", "focus_control 8", "focus_control 6",
                                               "focus_control 8", "focus_control 1", "stop_timer 0"};
    auto log = desktop.since("run_event_loop");
    // resize drops the rest of the shutdown; its first call, stop_timer 0, coming straight after
    // the focus moves shows the unhandled keys logged nothing.
    log.resize(expected.size());
    EXPECT_EQ(log, expected);
}

TEST_F(Keyboard, EscClosesFromAnywhereButShiftEscDoesNot) {
    desktop.focus = 超文本浏览框1;
    // The loop is set directly, without run, so there is no close step: the plain Esc alone must
    // trigger the whole shutdown.
    desktop.loop = {[](DesktopEvents& e) { EXPECT_FALSE(e.on_key_down(Key::escape, {.shift = true})); },
                    [](DesktopEvents& e) { EXPECT_TRUE(e.on_key_down(Key::escape, {})); }};
    EXPECT_EQ(program.run(), 0);
    const std::vector<std::string> expected = {"run_event_loop", "stop_timer 0", "stop_core_timer game_view_response",
                                               "destroy_main_window", "post_quit 0", "release_embedding"};
    EXPECT_EQ(desktop.since("run_event_loop"), expected);
}

// The first focus-in picks 按钮1. A focus-out remembers the focused control and the next focus-in
// restores it; when nothing inside was focused at focus-out, 按钮1 is picked again.
TEST_F(Keyboard, FirstFocusGoesToTheRefreshButtonAndLaterFocusReturnsWhereItWas) {
    steps = {[](DesktopEvents& e) { e.on_focus_in(); },
             [this](DesktopEvents& e) {
                 EXPECT_EQ(desktop.focus, 按钮1);
                 desktop.focus = 超文本浏览框1;  // the player clicks into the page
                 e.on_focus_out();
                 desktop.focus = std::nullopt;  // another program is active
                 e.on_focus_in();
                 EXPECT_EQ(desktop.focus, 超文本浏览框1);
             },
             [this](DesktopEvents& e) {
                 desktop.focus = std::nullopt;  // nothing inside had the focus
                 e.on_focus_out();
                 e.on_focus_in();
                 EXPECT_EQ(desktop.focus, 按钮1);
             }};
    run();
}

}  // namespace
}  // namespace tessaryn
