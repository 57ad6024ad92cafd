// The game view: the embedded web engine in which the player plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "design/types.h"

namespace tessaryn {

class GameView {
public:
    GameView(Desktop& desktop, ControlId id) : desktop_(desktop), id_(id) {}

    // Embeds the engine at `rect`, applies the settings and starts loading the design's url.
    bool create(const Rect& rect, const WebViewDesign& design);

    // Makes `url` the view's address and starts a fresh navigation to it, also when the view
    // already shows it.
    void navigate(std::string_view url);

    // A page asked for a new window, or for something to be saved. The program opens no window
    // of its own and saves nothing, and the engine alone would show nothing, which reads as a
    // broken link; so web addresses go to the default browser, which has its own download
    // prompt. Any other scheme is dropped, and so is whatever the player did not start with a
    // click or a key. A page gets at most one address through in kHandOverIntervalMs, however
    // many it asks for: one click that opens fifty windows opens one.
    void open_new_window(std::string_view url, bool user_gesture);
    void download(std::string_view url, bool user_gesture);

    static constexpr std::int64_t kHandOverIntervalMs = 2000;

    const std::string& url() const { return url_; }

private:
    void hand_to_default_browser(std::string_view url, bool user_gesture);

    Desktop& desktop_;
    ControlId id_;
    std::string url_;
    std::optional<std::int64_t> last_hand_over_ms_;
};

}  // namespace tessaryn
