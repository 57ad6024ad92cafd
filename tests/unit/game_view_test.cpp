// The game view when the game cannot be shown: its own page, the tries again on the desktop's
// clock, and the bounded reloads after the engine's page process has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "fake_desktop.h"
#include "gameview/unreachable_page.h"
#include "resources/sites.h"
#include "resources/texts.h"

namespace tessaryn {
namespace {

using testing::close_window;
using testing::FakeDesktop;

const std::string kEntry(sites::kGameEntryUrl);
const std::string kNavigateEntry = "web_navigate 9 " + kEntry;
constexpr ControlId kView = 超文本浏览框1;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The program running on the fake desktop; `steps` run inside its event loop, then it closes.
struct ViewRun {
    FakeDesktop desktop;
    bool show_response_timer = false;  // its calls are left out unless a test is about it

    // The calls the program made in its event loop, but for those of the promotion, whose timer
    // runs on the same clock.
    std::vector<std::string> calls(std::vector<FakeDesktop::Step> steps) {
        steps.push_back([this](DesktopEvents&) { desktop.log.push_back("closing"); });
        steps.push_back(close_window());
        desktop.loop = std::move(steps);
        EXPECT_EQ(Program(desktop).run(), 0);
        auto since = desktop.since("run_event_loop");
        std::erase_if(since, [this](const std::string& call) {
            return call == "run_event_loop" || contains(call, "_timer 0") || contains(call, "shell_open") ||
                   (!show_response_timer && contains(call, "game_view_response"));
        });
        return since;
    }

    FakeDesktop::Step advance(std::int64_t ms) {
        return [this, ms](DesktopEvents& events) { desktop.advance(events, ms); };
    }
};

FakeDesktop::Step fail(std::string url, LoadFailure why = LoadFailure::refused) {
    return [url, why](DesktopEvents& events) { events.on_load_failed(kView, url, why); };
}

FakeDesktop::Step arrive(std::string url) {
    return [url](DesktopEvents& events) { events.on_page_arrived(kView, url); };
}

FakeDesktop::Step page_process_ends(PageProcessEnd why = PageProcessEnd::crashed) {
    return [why](DesktopEvents& events) { events.on_page_process_ended(kView, why); };
}

TEST(Unreachable, TheViewTriesAgainWithGrowingPausesUntilAPageArrives) {
    const std::int32_t expected_pauses[] = {2000, 4000, 8000, 16000, 30000, 60000, 60000, 60000};
    ViewRun run;
    std::vector<FakeDesktop::Step> steps;
    for (const std::int32_t pause : expected_pauses) {
        steps.push_back(fail(kEntry));
        steps.push_back(run.advance(pause - 1));
        steps.push_back([&run, pause](DesktopEvents&) { run.desktop.log.push_back("due " + std::to_string(pause)); });
        steps.push_back(run.advance(1));
    }
    steps.push_back(arrive(kEntry));
    steps.push_back(run.advance(10 * 60 * 1000));
    const auto calls = run.calls(steps);

    std::vector<std::string> expected;
    for (const std::int32_t pause : expected_pauses) {
        expected.insert(expected.end(), {"web_show_page 9 " + kEntry, "start_core_timer game_view_retry " + std::to_string(pause),
                                         "due " + std::to_string(pause), kNavigateEntry});
    }
    expected.insert(expected.end(), {"closing", "destroy_main_window", "post_quit 0", "release_embedding"});
    EXPECT_EQ(calls, expected);
}

TEST(Unreachable, WhatEndsTheTriesAgain) {
    struct Case {
        const char* what;
        FakeDesktop::Step step;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a page arrives", arrive(kEntry), {"stop_core_timer game_view_retry"}},
        {"the player refreshes",
         [](DesktopEvents& e) {
             e.on_clicked(按钮1);
             e.on_page_arrived(kView, kEntry);
         },
         {"stop_core_timer game_view_retry", kNavigateEntry}},
        {"the window closes", close_window(), {"stop_core_timer game_view_retry", "destroy_main_window", "post_quit 0", "release_embedding"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewRun run;
        auto calls = run.calls({fail(kEntry), c.step, run.advance(10 * 60 * 1000)});
        calls.erase(calls.begin(), calls.begin() + 2);  // the page and the timer of the failure
        calls.erase(std::find(calls.begin(), calls.end(), "closing"), calls.end());
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(Unreachable, AFreshFailureAfterTheTriesEndedStartsAgainWithTheShortestPause) {
    ViewRun run;
    const auto calls = run.calls({fail(kEntry), run.advance(2000), fail(kEntry), run.advance(4000), arrive(kEntry),
                                  fail(kEntry)});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start_core_timer game_view_retry 2000"), 2);
}

TEST(Unreachable, ThePageNamesTheHostAndTheReasonAndHowTheGameComesBack) {
    struct Case {
        LoadFailure why;
        std::string_view reason;
    };
    const Case cases[] = {
        {LoadFailure::no_network, texts::kNoNetworkReason},   {LoadFailure::refused, texts::kRefusedReason},
        {LoadFailure::timed_out, texts::kTimedOutReason},     {LoadFailure::host_not_found, texts::kHostNotFoundReason},
        {LoadFailure::certificate, texts::kCertificateReason}, {LoadFailure::no_response, texts::kNoResponseReason},
        {LoadFailure::other, texts::kOtherNetworkReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.why));
        ViewRun run;
        run.calls({fail("https://game.test:8443/lc/x.html", c.why)});
        ASSERT_EQ(run.desktop.shown_pages.size(), 1u);
        const std::string& page = run.desktop.shown_pages.front();
        EXPECT_TRUE(contains(page, texts::kUnreachableHeading));
        EXPECT_TRUE(contains(page, "game.test:8443"));
        EXPECT_TRUE(contains(page, c.reason));
        EXPECT_TRUE(contains(page, texts::kRefreshText));
        EXPECT_TRUE(contains(page, " 2 "));  // seconds to the next try
        EXPECT_FALSE(contains(page, "{seconds}") || contains(page, "{refresh}"));
    }
}

TEST(Unreachable, TheHostIsTakenFromTheAddressAndShownAsText) {
    const std::pair<std::string, std::string> hosts[] = {
        {"http://tessaryn.zentora.com/lc/register.html?pass=1", "tessaryn.zentora.com"},
        {"https://player:secret@game.test:8443/", "game.test:8443"},
        {"http://game.test?x=/y", "game.test"},
        {"http://game.test#top", "game.test"},
        {"about:blank", "about:blank"},
    };
    for (const auto& [url, host] : hosts) EXPECT_EQ(host_of(url), host) << url;

    const std::string page = unreachable_page("http://<b>&\"'.test/", "h", "r", std::nullopt);
    EXPECT_TRUE(contains(page, "&lt;b&gt;&amp;&quot;&apos;.test"));
    EXPECT_FALSE(contains(page, "<b>&"));
}

TEST(PageProcess, TheViewLoadsThePageItShowedAgainAtMostThreeTimesAMinute) {
    // Crashes at these times (ms); what the view does after each.
    struct Crash {
        std::int64_t at;
        bool reloads;
    };
    const Crash crashes[] = {{0, true}, {10000, true}, {20000, true}, {30000, false}, {59999, false},
                             {60000, true}, {65000, false}, {80001, true}};
    ViewRun run;
    std::vector<FakeDesktop::Step> steps{arrive("http://game.test/play.html")};
    std::int64_t now = 0;
    for (const auto& crash : crashes) {
        steps.push_back(run.advance(crash.at - now));
        steps.push_back(page_process_ends());
        now = crash.at;
    }
    const auto calls = run.calls(steps);

    std::vector<std::string> expected;
    for (const auto& crash : crashes) {
        expected.push_back(crash.reloads ? "web_navigate 9 http://game.test/play.html"
                                         : "web_show_page 9 http://game.test/play.html");
    }
    expected.insert(expected.end(), {"closing", "destroy_main_window", "post_quit 0", "release_embedding"});
    EXPECT_EQ(calls, expected);
}

TEST(PageProcess, WhatIsLoadedAgain) {
    struct Case {
        const char* what;
        std::vector<FakeDesktop::Step> before;
        std::string reload;
    };
    const Case cases[] = {
        {"the entry page before any page arrived", {}, kNavigateEntry},
        {"the page shown", {arrive("http://game.test/b.html")}, "web_navigate 9 http://game.test/b.html"},
        {"the page the player asked for last", {arrive("http://game.test/b.html"), [](DesktopEvents& e) {
                                                    e.on_clicked(按钮1);
                                                }},
         kNavigateEntry},
        {"the page that could not be reached", {fail("http://down.test/")}, "web_navigate 9 http://down.test/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewRun run;
        auto steps = c.before;
        steps.push_back([&run](DesktopEvents&) { run.desktop.log.push_back("crash"); });
        steps.push_back(page_process_ends());
        const auto calls = run.calls(steps);
        const auto crash = std::find(calls.begin(), calls.end(), "crash");
        ASSERT_NE(crash, calls.end());
        const auto reload = std::find_if(crash, calls.end(), [](const std::string& call) {
            return call.rfind("web_navigate", 0) == 0;
        });
        ASSERT_NE(reload, calls.end());
        EXPECT_EQ(*reload, c.reload);
    }
}

TEST(PageProcess, OnceTheBoundIsReachedThePageSaysWhyAndOnlyThePlayerLoadsAgain) {
    const std::pair<PageProcessEnd, std::string_view> reasons[] = {
        {PageProcessEnd::crashed, texts::kCrashedReason}, {PageProcessEnd::memory_limit, texts::kMemoryLimitReason}};
    for (const auto& [why, reason] : reasons) {
        SCOPED_TRACE(static_cast<int>(why));
        ViewRun run;
        const auto calls = run.calls({fail(kEntry), page_process_ends(why), page_process_ends(why),
                                      page_process_ends(why), page_process_ends(why), run.advance(10 * 60 * 1000),
                                      [](DesktopEvents& e) { e.on_clicked(按钮1); }});
        ASSERT_EQ(run.desktop.shown_pages.size(), 2u);
        const std::string& page = run.desktop.shown_pages.back();
        EXPECT_TRUE(contains(page, texts::kPageEndedHeading));
        EXPECT_TRUE(contains(page, reason));
        EXPECT_TRUE(contains(page, texts::kRefreshText));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kNavigateEntry), 4);  // 3 reloads, 1 click
        const auto shown = std::find(calls.rbegin(), calls.rend(), "web_show_page 9 " + kEntry);
        EXPECT_EQ(std::count_if(calls.rbegin(), shown, [](const std::string& call) {
                      return call.rfind("start_core_timer game_view_retry", 0) == 0;
                  }),
                  0);
    }
}

FakeDesktop::Step responsive(bool answers) {
    return [answers](DesktopEvents& events) { events.on_page_responsive(kView, answers); };
}

FakeDesktop::Step click_refresh() {
    return [](DesktopEvents& e) { e.on_clicked(按钮1); };
}

TEST(NoAnswer, ALoadTheServerHasNotBegunToAnswerIn30sFailsAndEachTryAgainWaitsAsLong) {
    ViewRun run;
    run.show_response_timer = true;
    const auto calls = run.calls({run.advance(29999), [&run](DesktopEvents&) { run.desktop.log.push_back("29999"); },
                                  run.advance(1), run.advance(2000), run.advance(30000), run.advance(4000),
                                  arrive(kEntry), run.advance(10 * 60 * 1000)});
    const std::vector<std::string> expected = {
        "29999",
        "web_show_page 9 " + kEntry,  // the first load's 30 s are up
        "start_core_timer game_view_retry 2000",
        kNavigateEntry,
        "start_core_timer game_view_response 30000",
        "web_show_page 9 " + kEntry,
        "start_core_timer game_view_retry 4000",
        kNavigateEntry,
        "start_core_timer game_view_response 30000",
        "stop_core_timer game_view_response",  // the server answered: the page is the server's
        "closing",
        "destroy_main_window",
        "post_quit 0",
        "release_embedding",
    };
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(run.desktop.shown_pages.size(), 2u);
    EXPECT_TRUE(contains(run.desktop.shown_pages[0], texts::kNoResponseReason));
    EXPECT_TRUE(contains(run.desktop.shown_pages[0], host_of(kEntry)));
}

TEST(NoAnswer, WhatEndsTheWait) {
    struct Case {
        const char* what;
        FakeDesktop::Step step;
        std::size_t pages_shown;
    };
    const Case cases[] = {
        {"the server's page arrives", arrive(kEntry), 0},
        {"the load fails otherwise", fail(kEntry, LoadFailure::refused), 1},
        {"the window closes", close_window(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewRun run;
        run.show_response_timer = true;
        const auto calls = run.calls({run.advance(20000), c.step, run.advance(20000)});
        EXPECT_EQ(run.desktop.shown_pages.size(), c.pages_shown);
        for (const auto& page : run.desktop.shown_pages) EXPECT_FALSE(contains(page, texts::kNoResponseReason));
    }
}

// One beat of a page's life: what the engine reports, what the player does, or time passing.
struct Beat {
    enum Kind { hangs, answers, crashes, arrives, refresh, waits } kind;
    std::int64_t ms = 0;  // for waits
    std::string url;      // for arrives
};

std::vector<FakeDesktop::Step> play(ViewRun& run, const std::vector<Beat>& beats) {
    std::vector<FakeDesktop::Step> steps;
    for (const auto& beat : beats) {
        switch (beat.kind) {
        case Beat::hangs: steps.push_back(responsive(false)); break;
        case Beat::answers: steps.push_back(responsive(true)); break;
        case Beat::crashes: steps.push_back(page_process_ends()); break;
        case Beat::arrives: steps.push_back(arrive(beat.url)); break;
        case Beat::refresh: steps.push_back(click_refresh()); break;
        case Beat::waits: steps.push_back(run.advance(beat.ms)); break;
        }
    }
    return steps;
}

const std::string kPlay = "http://game.test/play.html";
const std::string kEndPage = "web_end_page_process 9";
const std::string kReloadPlay = "web_navigate 9 " + kPlay;

Beat wait(std::int64_t ms) { return {Beat::waits, ms, {}}; }
Beat arrival(const std::string& url) { return {Beat::arrives, 0, url}; }
const Beat kHangs{Beat::hangs, 0, {}};
const Beat kAnswers{Beat::answers, 0, {}};
const Beat kCrashes{Beat::crashes, 0, {}};
const Beat kRefresh{Beat::refresh, 0, {}};

TEST(Hang, APageThatHasNotAnsweredFor30sIsEndedAndLoadedAgainButABusyOneIsLeftAlone) {
    struct Case {
        const char* what;
        std::vector<Beat> beats;
        std::vector<std::string> calls;
    };
    const Beat &hangs = kHangs, &answers = kAnswers, &crashes = kCrashes, &refresh = kRefresh;
    const Case cases[] = {
        {"busy for just under 30 s", {hangs, wait(29999), answers, wait(600000)}, {}},
        {"30 s without an answer", {hangs, wait(30000), arrival(kPlay), wait(600000)}, {kEndPage, kReloadPlay}},
        {"told twice, the 30 s run from the first", {hangs, wait(20000), hangs, wait(10000)}, {kEndPage, kReloadPlay}},
        {"answers, then hangs again: 30 s anew", {hangs, wait(20000), answers, hangs, wait(29999)}, {}},
        {"its process dies meanwhile", {hangs, wait(10000), crashes, arrival(kPlay), wait(600000)}, {kReloadPlay}},
        {"the player refreshes a page known to hang",
         {hangs, wait(5000), refresh, arrival(kEntry), wait(600000)},
         {kEndPage, kNavigateEntry}},
        {"the player refreshes before the engine notices",
         {wait(2000), refresh, wait(3000), hangs, arrival(kEntry), wait(600000)},
         {kNavigateEntry, kEndPage, kNavigateEntry}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewRun run;
        auto steps = play(run, c.beats);
        steps.insert(steps.begin(), arrive(kPlay));
        auto calls = run.calls(steps);
        calls.erase(std::find(calls.begin(), calls.end(), "closing"), calls.end());
        std::erase_if(calls, [](const std::string& call) { return contains(call, "game_view_hang"); });
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(run.desktop.shown_pages.empty());
    }
}

TEST(Hang, APageThatHangsAgainAndAgainIsLoadedThreeTimesThenThePageSaysItDoesNotRespond) {
    // The page stops answering a second after each load; the engine notices three seconds on.
    ViewRun run;
    std::vector<Beat> beats{arrival(kPlay)};
    for (int load = 0; load < 4; ++load) {
        beats.insert(beats.end(), {wait(4000), kHangs, wait(30000)});
        if (load < 3) beats.push_back(arrival(kPlay));
    }
    beats.insert(beats.end(), {wait(600000), kRefresh, arrival(kEntry)});
    const auto calls = run.calls(play(run, beats));

    EXPECT_EQ(std::count(calls.begin(), calls.end(), kReloadPlay), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kNavigateEntry), 1);  // the player's click
    ASSERT_EQ(run.desktop.shown_pages.size(), 1u);
    const std::string& page = run.desktop.shown_pages.front();
    EXPECT_TRUE(contains(page, texts::kNotRespondingHeading));
    EXPECT_TRUE(contains(page, texts::kNotRespondingReason));
    EXPECT_TRUE(contains(page, texts::kRefreshText));
    EXPECT_FALSE(contains(page, " 2 "));  // no try again by itself
}

TEST(Hang, APageThatHangsOnceInAWhileIsAlwaysLoadedAgain) {
    ViewRun run;
    std::vector<Beat> beats{arrival(kPlay)};
    for (int hang = 0; hang < 6; ++hang) {
        beats.insert(beats.end(), {wait(5 * 60 * 1000), kHangs, wait(30000), arrival(kPlay)});
    }
    const auto calls = run.calls(play(run, beats));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kReloadPlay), 6);
    EXPECT_TRUE(run.desktop.shown_pages.empty());
}

TEST(GameViewEvents, OtherControlsAndEventsAfterShutdownReachNothing) {
    FakeDesktop desktop;
    desktop.loop = {[](DesktopEvents& e) {
                        e.on_load_failed(按钮1, kEntry, LoadFailure::refused);
                        e.on_page_process_ended(标签1, PageProcessEnd::crashed);
                        e.on_page_responsive(按钮2, false);
                    },
                    close_window()};
    Program program(desktop);
    ASSERT_EQ(program.run(), 0);
    const std::vector<std::string> expected = {"run_event_loop", "stop_timer 0", "stop_core_timer game_view_response", "destroy_main_window",
                                               "post_quit 0", "release_embedding"};
    EXPECT_EQ(desktop.since("run_event_loop"), expected);

    const auto logged = desktop.log.size();
    program.on_load_failed(kView, kEntry, LoadFailure::refused);
    program.on_page_process_ended(kView, PageProcessEnd::crashed);
    program.on_page_arrived(kView, kEntry);
    program.on_page_responsive(kView, false);
    program.on_tick(kView);
    for (const auto timer : {CoreTimer::game_view_retry, CoreTimer::game_view_response, CoreTimer::game_view_hang}) {
        program.on_core_timer(timer);
    }
    EXPECT_EQ(desktop.log.size(), logged);
}

}  // namespace
}  // namespace tessaryn
