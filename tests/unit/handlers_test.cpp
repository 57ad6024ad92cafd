/*
 * Runs the program against FakeDesktop and checks, through the fake's call log, what each button
 * click, promotion-timer tick, close and page request asks the desktop to do. Most tests go
 * through calls_for, which scripts one event and then a close, runs a whole Program, and keeps
 * only the calls made in between. Shell opens are matched with strings from opened, so the owner
 * window is checked along with the address. The PromoTimer and GameView tests also drive those
 * types directly, setting the fake clock by hand where time matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/program.h"
#include "fake_desktop.h"
#include "gameview/game_view.h"
#include "promo/promo_timer.h"
#include "resources/sites.h"
#include "shell/default_browser.h"

namespace tessaryn {
namespace {

using testing::close_window;
using testing::FakeDesktop;

// Builds the log line the fake desktop records for a shell open; owner 0 is what the
// DefaultBrowser cases expect when no browser window qualifies as owner.
std::string opened(std::string_view url, WindowRef owner = 0) {
    return "shell_open " + std::string(url) + " owner " + std::to_string(owner);
}

// Runs the program, delivers `event` once the loop runs, and returns what the desktop was asked
// to do between the event and the close.
std::vector<std::string> calls_for(const FakeDesktop::Step& event) {
    FakeDesktop desktop;
    // The middle step only writes a marker into the log, so the calls made by the close itself can
    // be cut off at it below.
    desktop.loop = {event, [&](DesktopEvents&) { desktop.log.push_back("closing"); }, close_window()};
    Program program(desktop);
    EXPECT_EQ(program.run(), 0);
    auto calls = desktop.since("run_event_loop");
    // since keeps the run_event_loop entry at the front, as the expected lists elsewhere show;
    // dropping it leaves only the event's calls.
    calls.erase(calls.begin());
    // Everything from the marker on belongs to the close; if no marker were logged, find returns
    // end and nothing is cut.
    calls.erase(std::find(calls.begin(), calls.end(), "closing"), calls.end());
    return calls;
}

// Each button is clicked twice in one run, so a handler that acts only on the first click, or more
// than once per click, fails against the doubled list.
TEST(ClickHandlers, EachButtonMakesExactlyItsOneCallEveryTime) {
    struct Case {
        ControlId button;
        std::vector<std::string> calls;  // of one click
    };
    // Only 按钮1 makes two calls: it navigates the game view to the entry address and arms the 30000
    // ms game_view_response timer. 按钮2 and 按钮3 both open the maker site.
    const Case cases[] = {
        {按钮1, {"web_navigate 9 " + std::string(sites::kGameEntryUrl), "start_core_timer game_view_response 30000"}},
        {按钮2, {opened(sites::kMakerSiteUrl)}},
        {按钮3, {opened(sites::kMakerSiteUrl)}},
        {按钮4, {opened(sites::kFirstPartnerSiteUrl)}},
        {按钮5, {opened(sites::kSecondPartnerSiteUrl)}},
        {按钮6, {opened(sites::kMakerSoftwareSiteUrl)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(design().controls[static_cast<std::size_t>(c.button)].name);
        const auto calls = calls_for([&](DesktopEvents& e) {
            e.on_clicked(c.button);
            e.on_clicked(c.button);
        });
        auto twice = c.calls;
        twice.insert(twice.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(calls, twice);
    }
}

// The order is checked as well: the tick logs stop_timer before the shell open.
TEST(PromotionTimer, ItsTickStopsItBeforeTheMakersSiteIsOpened) {
    const auto calls = calls_for([](DesktopEvents& e) { e.on_tick(时钟1); });
    EXPECT_EQ(calls, (std::vector<std::string>{"stop_timer 0", opened(sites::kMakerSiteUrl)}));
}

// Once the tick has stopped the promotion timer, closing the window stops only the game view's
// response timer, and stop_timer 0 does not appear a second time.
TEST(PromotionTimer, OpensTheMakersSiteOnceAndIsNotStoppedAgainAtClose) {
    FakeDesktop desktop;
    desktop.loop = {[](DesktopEvents& e) { e.on_tick(时钟1); }, close_window()};
    ASSERT_EQ(Program(desktop).run(), 0);
    const std::vector<std::string> expected = {"run_event_loop",
                                               "stop_timer 0",
                                               opened(sites::kMakerSiteUrl),
                                               "stop_core_timer game_view_response",  // no page arrived
                                               "destroy_main_window",
                                               "post_quit 0",
                                               "release_embedding"};
    EXPECT_EQ(desktop.since("run_event_loop"), expected);
}

TEST(PromotionTimer, ClosingBeforeTheFirstTickOpensNothing) {
    FakeDesktop desktop;
    // Closed 1 ms before the tick was due; the clock then runs on well past it before the loop
    // takes the quit request, as a timer that outlived the window would tick.
    desktop.loop = {[&](DesktopEvents& e) {
        desktop.advance(e, 1099);
        e.on_close_request();
        desktop.advance(e, 60000);
    }};
    Program program(desktop);
    ASSERT_EQ(program.run(), 0);
    // Every timer must be gone after the run, and no logged call may begin with shell_open; rfind
    // from position 0 matches only a prefix.
    EXPECT_TRUE(desktop.timers.empty());
    for (const auto& call : desktop.log) EXPECT_EQ(call.rfind("shell_open", 0), std::string::npos) << call;
}

// Drives a PromoTimer directly: set_period before create logs nothing, a positive period starts
// the timer anew, zero or below stops it, and repeated stops or destroys log nothing more.
TEST(PromotionTimer, SetPeriodStopsOrStartsItAnew) {
    FakeDesktop desktop;
    PromoTimer timer(desktop, 时钟1);
    timer.set_period(500);  // not created yet: nothing to arm
    EXPECT_TRUE(desktop.log.empty());

    ASSERT_TRUE(timer.create(1100));
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.period(), 1100);
    timer.set_period(250);
    EXPECT_EQ(timer.period(), 250);
    timer.set_period(0);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.period(), 0);
    // A second zero and then a negative period add nothing to the log, since the timer is already
    // stopped.
    timer.set_period(0);
    timer.set_period(-5);  // never armed with a period below zero
    EXPECT_FALSE(timer.running());
    timer.set_period(1100);
    timer.destroy();
    timer.destroy();
    EXPECT_FALSE(timer.running());
    const std::vector<std::string> expected = {"create_timer 0", "start_timer 0 1100", "start_timer 0 250",
                                               "stop_timer 0",   "start_timer 0 1100", "stop_timer 0"};
    EXPECT_EQ(desktop.log, expected);
}

// Gives the fake a list of top-level windows and clicks 按钮4 to see which window the shell open is
// given as owner.
TEST(DefaultBrowser, TheOwnerIsTheFirstBrowserWindowThatIsNotTheProgramsOwn) {
    constexpr WindowRef own = FakeDesktop::kMainWindow;
    const std::string browser = "Microsoft Internet Explorer";
    struct Case {
        std::vector<std::pair<WindowRef, std::string>> windows;
        WindowRef owner;
    };
    // Empty lists and near-miss titles give owner 0; among exact matches the first in list order
    // wins; the program's own main window is skipped even when its title matches.
    const Case cases[] = {
        {{}, 0},
        {{{7, "Microsoft Internet Explorer - page"}, {8, "microsoft internet explorer"}}, 0},  // exact titles only
        {{{7, "Other"}, {8, browser}, {9, browser}}, 8},
        {{{own, browser}}, 0},
        {{{own, browser}, {9, browser}}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        FakeDesktop desktop;
        desktop.top_level_windows = c.windows;
        desktop.loop = {[](DesktopEvents& e) { e.on_clicked(按钮4); }, close_window()};
        Program(desktop).run();
        const auto calls = desktop.since("shell_open");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), opened(sites::kFirstPartnerSiteUrl, c.owner));
    }
}

// Navigating to the same address again still logs a navigation and re-arms the 30000 ms response
// timer each time; an empty address is passed through as is and becomes url().
TEST(GameView, NavigateAlwaysStartsAFreshNavigationAndKeepsTheAddress) {
    FakeDesktop desktop;
    GameView view(desktop, 超文本浏览框1);
    view.navigate("http://a.test/");
    view.navigate("http://a.test/");
    view.navigate("");
    EXPECT_EQ(view.url(), "");
    const std::string response_timer = "start_core_timer game_view_response 30000";
    const std::vector<std::string> expected = {"web_navigate 9 http://a.test/", response_timer,
                                               "web_navigate 9 http://a.test/", response_timer,
                                               "web_navigate 9 ",               response_timer};
    EXPECT_EQ(desktop.log, expected);
}

TEST(GameView, APageRequestReachesTheDefaultBrowserOnlyForWebAddressesThePlayerAskedFor) {
    struct Case {
        std::string url;
        bool user_gesture;
        bool opens;
    };
    // Only http and https, in any letter case, and only with a user gesture, reach shell_open with
    // the address unchanged; other schemes, a bare host and an empty string are dropped.
    const Case cases[] = {
        {"http://x.test/a", true, true},          {"https://x.test/b", true, true},
        {"HTTPS://X.TEST/", true, true},          {"http://x.test/a", false, false},
        {"javascript:alert(1)", true, false},     {"file:///etc/passwd", true, false},
        {"about:blank", true, false},             {"data:text/html,<b>x</b>", true, false},
        {"blob:http://x.test/1f0c", true, false}, {"x-unknown:whatever", true, false},
        {"x.test/no-scheme", true, false},        {"", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.user_gesture ? " by the player" : " by script"));
        const auto calls = calls_for([&](DesktopEvents& e) { e.on_outside_request(超文本浏览框1, c.url, c.user_gesture); });
        EXPECT_EQ(calls, c.opens ? std::vector<std::string>{opened(c.url)} : std::vector<std::string>{});
    }
    // A page request attributed to 按钮1 rather than the game view is ignored too.
    EXPECT_TRUE(calls_for([&](DesktopEvents& e) { e.on_outside_request(按钮1, "http://x.test/", true); }).empty());
}

TEST(GameView, APageGetsOneAddressToTheDefaultBrowserPerIntervalHoweverManyItAsksFor) {
    constexpr auto interval = GameView::kHandOverIntervalMs;
    FakeDesktop desktop;
    desktop.now_ms = 1'000'000;
    GameView view(desktop, 超文本浏览框1);
    auto ask = [&](const std::string& url) { view.outside_request(url, true); };

    // Of the 50 requests at the start of the interval only /0 is opened; the other 49 are dropped,
    // not queued for later.
    for (int i = 0; i < 50; ++i) ask("http://flood.test/" + std::to_string(i));
    desktop.now_ms += interval - 1;
    ask("http://flood.test/late");
    ask("http://flood.test/download-late");
    // At exactly one interval after /0, download-next is opened and the request right after it is
    // refused again.
    desktop.now_ms += 1;
    ask("http://flood.test/download-next");
    ask("http://flood.test/next");
    desktop.now_ms += 10 * interval;
    // Ten intervals later, the two refused requests below leave much-later free to open.
    view.outside_request("http://flood.test/without-a-gesture", false);
    view.outside_request("file:///etc/passwd", true);  // neither uses up the allowance
    ask("http://flood.test/much-later");

    EXPECT_EQ(desktop.log, (std::vector<std::string>{opened("http://flood.test/0"),
                                                     opened("http://flood.test/download-next"),
                                                     opened("http://flood.test/much-later")}));
}

// Between the page's two requests come a button click and a promotion tick; only the page's second
// request is missing from the opens, so the program's own hand-overs are not held back by the
// page's limit.
TEST(GameView, ThePagesAllowanceLeavesTheProgramsOwnHandOversAlone) {
    FakeDesktop desktop;
    desktop.loop = {[](DesktopEvents& e) {
                        e.on_outside_request(超文本浏览框1, "http://popup.test/", true);
                        e.on_clicked(按钮4);
                        e.on_tick(时钟1);
                        e.on_outside_request(超文本浏览框1, "http://popup.test/file.zip", true);
                    },
                    close_window()};
    Program program(desktop);
    ASSERT_EQ(program.run(), 0);
    auto calls = desktop.since("run_event_loop");
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& call) { return call.rfind("shell_open", 0) != 0; }),
                calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{opened("http://popup.test/"), opened(sites::kFirstPartnerSiteUrl),
                                               opened(sites::kMakerSiteUrl)}));
}

}  // namespace
}  // namespace tessaryn
