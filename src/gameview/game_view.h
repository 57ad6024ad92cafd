// The game view: the embedded web engine in which the player plays.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "design/types.h"

namespace tessaryn {

class GameView {
public:
    // Pauses between the tries again at a page that could not be reached: the last one repeats.
    static constexpr std::int32_t kRetryDelaysMs[] = {2000, 4000, 8000, 16000, 30000, 60000};
    // A load that the server has not begun to answer by then counts as failed: a server that
    // takes the connection and says nothing would otherwise leave the view blank for good.
    static constexpr std::int32_t kResponseTimeoutMs = 30000;
    // A page whose process has not answered the engine for this long is ended and loaded again,
    // as if its process had died; a level that takes a few seconds to load is never ended.
    static constexpr std::int32_t kHangLimitMs = 30000;
    // The engine's page process may be started again this often within the window; after that
    // only the player loads the game again, so that a page that always crashes or hangs is not
    // run in a loop.
    // The time the program waits on a page that does not answer is not counted: a page that
    // hangs right after each load is reloaded three times, not every half minute for good.
    static constexpr int kMaxAutomaticReloads = 3;
    static constexpr std::int64_t kAutomaticReloadWindowMs = 60000;
    static constexpr std::int64_t kHandOverIntervalMs = 2000;

    GameView(Desktop& desktop, ControlId id) : desktop_(desktop), id_(id) {}

    // Embeds the engine at `rect`, applies the settings and starts loading the design's url.
    bool create(const Rect& rect, const WebViewDesign& design);

    // Makes `url` the view's address and starts a fresh navigation to it, also when the view
    // already shows it. A page that does not answer is ended first, so that the player's click
    // always brings the game back.
    void navigate(std::string_view url);

    // A page asked for an address outside the view: a new window, or something to be saved.
    // The program opens no window of its own and saves nothing, and the engine alone would
    // show nothing, which reads as a broken link; so web addresses go to the default browser,
    // which has its own download prompt. Any other scheme is dropped, and so is whatever the
    // player did not start with a click or a key. A page gets at most one address through in
    // kHandOverIntervalMs, however many it asks for: one click that opens fifty windows opens one.
    void outside_request(std::string_view url, bool user_gesture);

    // What the engine reports. A page that cannot be reached is replaced by the view's own
    // page, and tried again by itself with growing pauses until a page arrives or the player
    // navigates; a page process that goes is started again with the page it showed.
    void page_arrived(std::string_view url);
    void load_failed(std::string_view url, LoadFailure why);
    void page_process_ended(PageProcessEnd why);
    void page_responsive(bool responsive);
    void timer_due(CoreTimer timer);

    // Stops the view's timers: nothing is tried again once the window goes.
    void close();

    const std::string& url() const { return url_; }

private:
    struct Failure {
        std::string url;
        std::size_t tries = 0;  // tries again so far
    };

    void load(std::string_view url);
    void reload_or_give_up(PageProcessEnd why);
    void end_page_process();
    void stop_retrying();
    void start(CoreTimer timer, std::int32_t delay_ms);
    void stop(CoreTimer timer);
    bool running(CoreTimer timer) const { return running_[static_cast<std::size_t>(timer)]; }
    void count_hang_wait();

    // The view's timers, each one-shot.
    static constexpr CoreTimer kTimers[] = {CoreTimer::game_view_retry, CoreTimer::game_view_response,
                                            CoreTimer::game_view_hang};

    Desktop& desktop_;
    ControlId id_;
    std::string url_;
    std::string current_;  // the page shown, or being loaded in its place
    std::optional<Failure> failure_;
    std::array<bool, std::size(kTimers)> running_{};  // by CoreTimer
    bool responsive_ = true;
    bool player_load_pending_ = false;  // the player navigated and no page has arrived since
    std::int64_t hang_noticed_ms_ = 0;
    std::int64_t hang_waits_ms_ = 0;              // all the time spent waiting on a silent page
    std::deque<std::int64_t> automatic_reloads_;  // when, on the desktop's clock less the waits
    std::optional<std::int64_t> last_hand_over_ms_;
};

}  // namespace tessaryn
