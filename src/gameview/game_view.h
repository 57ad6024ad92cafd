// The game view: the embedded web engine in which the player plays.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "design/types.h"

namespace tessaryn {

class GameView {
public:
    // Pauses between the tries again at a page that could not be reached: the last one repeats.
    static constexpr std::int32_t kRetryDelaysMs[] = {2000, 4000, 8000, 16000, 30000, 60000};
    // The engine's page process may be started again this often within the window; after that
    // only the player loads the game again, so that a page that always crashes is not run in a loop.
    static constexpr int kMaxAutomaticReloads = 3;
    static constexpr std::int64_t kAutomaticReloadWindowMs = 60000;

    GameView(Desktop& desktop, ControlId id) : desktop_(desktop), id_(id) {}

    // Embeds the engine at `rect`, applies the settings and starts loading the design's url.
    bool create(const Rect& rect, const WebViewDesign& design);

    // Makes `url` the view's address and starts a fresh navigation to it, also when the view
    // already shows it.
    void navigate(std::string_view url);

    // A page asked for an address outside the view: a new window, or something to be saved.
    // The program opens no window of its own and saves nothing, and the engine alone would
    // show nothing, which reads as a broken link; so web addresses go to the default browser,
    // which has its own download prompt. Any other scheme is dropped, and so is whatever the
    // player did not start with a click or a key. A page gets at most one address through in
    // kHandOverIntervalMs, however many it asks for: one click that opens fifty windows opens one.
    void outside_request(std::string_view url, bool user_gesture);

    static constexpr std::int64_t kHandOverIntervalMs = 2000;

    // What the engine reports. A page that cannot be reached is replaced by the view's own
    // page, and tried again by itself with growing pauses until a page arrives or the player
    // navigates; a page process that goes is started again with the page it showed.
    void page_arrived(std::string_view url);
    void load_failed(std::string_view url, LoadFailure why);
    void page_process_ended(PageProcessEnd why);
    void retry_due();  // CoreTimer::game_view_retry fell due

    // Stops the view's timers: nothing is tried again once the window goes.
    void close();

    const std::string& url() const { return url_; }

private:
    struct Failure {
        std::string url;
        std::size_t tries = 0;  // tries again so far
    };

    void load(std::string_view url);
    void stop_retrying();
    void stop_retry_timer();

    Desktop& desktop_;
    ControlId id_;
    std::string url_;
    std::string current_;  // the page shown, or being loaded in its place
    std::optional<Failure> failure_;
    bool retry_timer_running_ = false;
    std::deque<std::int64_t> automatic_reloads_;  // when, on the desktop's clock
    std::optional<std::int64_t> last_hand_over_ms_;
};

}  // namespace tessaryn
