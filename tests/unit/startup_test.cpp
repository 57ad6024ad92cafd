/*
 * Drives Program against a FakeDesktop that records every desktop call as a string in its log,
 * then checks the order of those strings. Each test scripts the event loop through desktop.loop,
 * usually ending with close_window(), and names calls in desktop.failing to make them fail.
 * kStartUp is the expected start-up sequence: it is compared whole for a clean start and as a
 * prefix for each failing creation. since() takes the tail of the log from a named call, so
 * shutdown can be checked on its own. HookedRun counts how often the start and exit hooks passed
 * to Program fire.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/program.h"
#include "fake_desktop.h"
#include "resources/sites.h"

namespace tessaryn {
namespace {

using testing::close_window;
using testing::FakeDesktop;

// Copied into a std::string so the navigate entry below can be built with +.
const std::string kGameEntry(sites::kGameEntryUrl);

// Everything start-up asks of the desktop, in order, on a 1920 x 1080 screen.
const std::vector<std::string> kStartUp = {
    "init_embedding",
    "create_main_window",
    "create_web_view 9 -8,-32 1024x18000",
    "web_set_offline 9 false",
    "web_set_silent 9 true",
    "web_set_text_size 9 2",
    "web_navigate 9 " + kGameEntry,
    "start_core_timer game_view_response 30000",
    "create_push_button 8 1016,16 80x32 tab_stop",
    "create_painted_area 7 -8,624 1104x40",
    "create_push_button 6 1016,64 80x32 tab_stop",
    "create_painted_area 5 1024,448 72x24",
    "create_push_button 4 1016,480 80x32 tab_stop",
    "create_push_button 3 1016,560 80x32 tab_stop",
    "create_push_button 2 1016,600 80x32 tab_stop",
    "create_push_button 1 1016,520 80x32 tab_stop",
    "create_timer 0",
    "start_timer 0 1100",
    "stack 0 1 2 3 4 5 6 7 8 9",
    "show_control 1",
    "show_control 2",
    "show_control 3",
    "show_control 4",
    "show_control 5",
    "show_control 6",
    "show_control 7",
    "show_control 8",
    "show_control 9",
    "show_main_window",
    "run_event_loop",
};

// Bundles a desktop with hook counters that live as long as the struct, so the lambdas capturing
// this stay valid for the whole of run.
struct HookedRun {
    FakeDesktop desktop;
    int starts = 0;
    int exits = 0;

    int run() {
        // The first hook bumps starts and the second bumps exits, letting tests see which hooks
        // fired on success and on failure.
        Program program(desktop, {[this] { ++starts; }, [this] { ++exits; }});
        return program.run();
    }
};

TEST(StartUp, BuildsTheWindowCompleteBeforeShowingItThenRunsTheLoop) {
    HookedRun run;
    run.desktop.loop = {close_window()};
    EXPECT_EQ(run.run(), 0);

    // Only the first kStartUp.size() entries are compared, because the shutdown calls for the
    // close event follow them.
    const std::vector<std::string> started(run.desktop.log.begin(),
                                           run.desktop.log.begin() + static_cast<long>(kStartUp.size()));
    EXPECT_EQ(started, kStartUp);
    ASSERT_TRUE(run.desktop.main_window);
    // 411 = (1920 - 1098) / 2 and 195 = (1080 - 690) / 2, so the outer frame sits centred on the
    // 1920 x 1080 screen.
    EXPECT_EQ(run.desktop.main_window->outer, (Rect{411, 195, 1098, 690}));
    EXPECT_EQ(run.desktop.main_window->title, design().window.title);
    EXPECT_EQ(run.starts, 1);
}

TEST(Shutdown, CloseStopsTheTimerBeforeTheWindowGoesThenQuitsWithZero) {
    HookedRun run;
    run.desktop.loop = {close_window()};
    EXPECT_EQ(run.run(), 0);

    // Both timers stop before the window is destroyed, and the embedding is released only after
    // the quit is posted.
    const std::vector<std::string> expected = {"stop_timer 0", "stop_core_timer game_view_response", "destroy_main_window", "post_quit 0",
                                               "release_embedding"};
    EXPECT_EQ(run.desktop.since("stop_timer"), expected);
    EXPECT_EQ(run.exits, 1);
}

TEST(Shutdown, ASecondCloseRequestWhileClosingChangesNothing) {
    HookedRun run;
    run.desktop.loop = {[](DesktopEvents& events) {
        events.on_close_request();
        events.on_close_request();  // still queued when the first one was granted
    }};
    // The second request must add neither a second shutdown sequence nor a second exit-hook call,
    // so the log and the count match the single-close test.
    EXPECT_EQ(run.run(), 0);
    const std::vector<std::string> expected = {"stop_timer 0", "stop_core_timer game_view_response", "destroy_main_window", "post_quit 0",
                                               "release_embedding"};
    EXPECT_EQ(run.desktop.since("stop_timer"), expected);
    EXPECT_EQ(run.exits, 1);
}

TEST(Shutdown, NoEventReachesAHandlerOnceShutdownHasBegun) {
    FakeDesktop desktop;
    desktop.loop = {close_window()};
    Program program(desktop);
    ASSERT_EQ(program.run(), 0);
    // Handlers are called directly after run has returned; any growth in the log would mean a
    // handler still acted.
    const auto logged = desktop.log.size();

    program.on_clicked(按钮1);
    program.on_clicked(按钮3);
    program.on_tick(时钟1);
    program.on_outside_request(超文本浏览框1, "http://example.com/", true);
    program.on_core_timer(CoreTimer::game_view_retry);
    EXPECT_EQ(desktop.log.size(), logged);
}

TEST(EventDelivery, AnEventWithoutABindingDoesNothing) {
    FakeDesktop desktop;
    Program program(desktop);
    desktop.loop = {[](DesktopEvents& events) {
                        events.on_clicked(标签1);        // a label binds nothing
                        events.on_clicked(超文本浏览框1);  // nor does the game view
                        events.on_tick(按钮2);           // a button binds its click, not a tick
                        events.on_clicked(时钟1);        // the timer binds its tick, not a click
                        // Ids below zero and equal to kControlCount lie outside the controls and
                        // must be ignored too.
                        events.on_clicked(-1);
                        events.on_clicked(kControlCount);
                    },
                    close_window()};
    ASSERT_EQ(program.run(), 0);
    const std::vector<std::string> expected = {"run_event_loop", "stop_timer 0", "stop_core_timer game_view_response", "destroy_main_window",
                                               "post_quit 0", "release_embedding"};
    // Nothing between run_event_loop and the shutdown sequence shows that none of these events
    // made a desktop call.
    EXPECT_EQ(desktop.since("run_event_loop"), expected);
}

// Every call that creates something can fail; start-up must then stop at once.
class FailedStart : public ::testing::TestWithParam<std::string> {};

TEST_P(FailedStart, StopsCreatingShowsTheErrorBoxSkipsTheExitHookAndEndsWithMinusOne) {
    HookedRun run;
    // Entries match whole calls, arguments included, so exactly one parameterised creation fails.
    run.desktop.failing = {GetParam()};
    EXPECT_EQ(run.run(), -1);

    const auto& log = run.desktop.log;
    const auto failed = std::find(log.begin(), log.end(), GetParam());
    ASSERT_NE(failed, log.end());
    // The failed call is still logged, so the log up to and including it must equal the
    // same-length prefix of kStartUp.
    const std::vector<std::string> created_before(log.begin(), failed + 1);
    const std::vector<std::string> expected_before(kStartUp.begin(),
                                                   kStartUp.begin() + (failed - log.begin()) + 1);
    EXPECT_EQ(created_before, expected_before);

    const std::vector<std::string> after(failed + 1, log.end());
    std::vector<std::string> expected_after;
    // The game view, made first, has started its load and waits for the server's answer.
    const bool view_loading = std::find(log.begin(), failed, "start_core_timer game_view_response 30000") != failed;
    if (view_loading) expected_after.push_back("stop_core_timer game_view_response");
    // When creating the main window itself fails, there is no window to destroy.
    if (GetParam() != "create_main_window") expected_after.push_back("destroy_main_window");
    expected_after.push_back("show_error_box");
    expected_after.push_back("release_embedding");
    EXPECT_EQ(after, expected_after);
    // The start hook fires whenever init_embedding succeeds, even if a creation then fails; the
    // exit hook never does.
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.exits, 0);
}

std::vector<std::string> creations() {
    std::vector<std::string> calls;
    for (const auto& call : kStartUp) {
        // rfind at position 0 is a prefix test, so this keeps the eleven create_ entries; start_,
        // stack and show_ calls are not failure cases here.
        if (call.rfind("create_", 0) == 0) calls.push_back(call);
    }
    return calls;
}

INSTANTIATE_TEST_SUITE_P(EachCreation, FailedStart, ::testing::ValuesIn(creations()));

TEST(FailedStart, WithoutEmbeddingServicesNothingIsCreatedAndNothingReleased) {
    HookedRun run;
    run.desktop.failing = {"init_embedding"};
    EXPECT_EQ(run.run(), -1);
    // When init_embedding fails, only the error box follows, release_embedding is absent, and
    // neither hook fires.
    const std::vector<std::string> expected = {"init_embedding", "show_error_box"};
    EXPECT_EQ(run.desktop.log, expected);
    EXPECT_EQ(run.starts, 0);
    EXPECT_EQ(run.exits, 0);
}

}  // namespace
}  // namespace tessaryn
