#include "gameview/game_view.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "gameview/unreachable_page.h"
#include "resources/texts.h"
#include "shell/default_browser.h"

namespace tessaryn {
namespace {

bool has_web_scheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

std::string_view reason(LoadFailure why) {
    switch (why) {
    case LoadFailure::no_network: return texts::kNoNetworkReason;
    case LoadFailure::refused: return texts::kRefusedReason;
    case LoadFailure::timed_out: return texts::kTimedOutReason;
    case LoadFailure::host_not_found: return texts::kHostNotFoundReason;
    case LoadFailure::certificate: return texts::kCertificateReason;
    case LoadFailure::no_response: return texts::kNoResponseReason;
    case LoadFailure::other: break;
    }
    return texts::kOtherNetworkReason;
}

std::string_view reason(PageProcessEnd why) {
    switch (why) {
    case PageProcessEnd::memory_limit: return texts::kMemoryLimitReason;
    case PageProcessEnd::not_responding: return texts::kNotRespondingReason;
    case PageProcessEnd::crashed: break;
    }
    return texts::kCrashedReason;
}

std::string_view heading(PageProcessEnd why) {
    return why == PageProcessEnd::not_responding ? texts::kNotRespondingHeading : texts::kPageEndedHeading;
}

}  // namespace

bool GameView::create(const Rect& rect, const WebViewDesign& design) {
    if (!desktop_.create_web_view(id_, rect)) return false;
    desktop_.web_set_offline(id_, design.Offline);
    desktop_.web_set_silent(id_, design.Silent);
    desktop_.web_set_text_size(id_, design.FontSize);
    navigate(design.url);
    return true;
}

void GameView::navigate(std::string_view url) {
    url_ = url;
    stop_retrying();
    if (!responsive_) end_page_process();
    player_load_pending_ = true;
    load(url_);
}

void GameView::outside_request(std::string_view url, bool user_gesture) {
    if (!user_gesture || !has_web_scheme(url)) return;
    const std::int64_t now = desktop_.monotonic_ms();
    if (last_hand_over_ms_ && now - *last_hand_over_ms_ < kHandOverIntervalMs) return;
    last_hand_over_ms_ = now;
    open_in_default_browser(desktop_, url);
}

void GameView::page_arrived(std::string_view url) {
    current_ = url;
    player_load_pending_ = false;
    stop(CoreTimer::game_view_response);
    stop_retrying();
}

void GameView::load_failed(std::string_view url, LoadFailure why) {
    player_load_pending_ = false;
    stop(CoreTimer::game_view_response);
    if (!failure_ || failure_->url != url) {
        failure_ = Failure{std::string(url)};
    } else {
        ++failure_->tries;
    }
    const std::size_t last = std::size(kRetryDelaysMs) - 1;
    const std::int32_t delay_ms = kRetryDelaysMs[std::min(failure_->tries, last)];
    desktop_.web_show_page(id_, unreachable_page(url, texts::kUnreachableHeading, reason(why), delay_ms / 1000), url);
    start(CoreTimer::game_view_retry, delay_ms);
}

void GameView::page_process_ended(PageProcessEnd why) {
    responsive_ = true;
    stop(CoreTimer::game_view_hang);
    reload_or_give_up(why);
}

// The engine learns that a page does not answer a few seconds into a hang. A player who has
// asked for a page meanwhile gets it at once; otherwise the page has kHangLimitMs to answer again.
void GameView::page_responsive(bool responsive) {
    if (responsive) {
        responsive_ = true;
        stop(CoreTimer::game_view_hang);
        return;
    }
    if (!responsive_) return;  // known already
    responsive_ = false;
    if (player_load_pending_) {
        // Once for each click: a fresh process that is slow in turn gets its 30 s.
        player_load_pending_ = false;
        end_page_process();
        load(url_);
        return;
    }
    start(CoreTimer::game_view_hang, kHangLimitMs);
    hang_noticed_ms_ = desktop_.monotonic_ms();
}

void GameView::timer_due(CoreTimer timer) {
    if (!running(timer)) return;  // a late one, after it was stopped
    if (timer == CoreTimer::game_view_hang) count_hang_wait();
    running_[static_cast<std::size_t>(timer)] = false;  // one-shot: it has gone by itself
    switch (timer) {
    case CoreTimer::game_view_retry:
        if (failure_) load(failure_->url);
        return;
    case CoreTimer::game_view_response:
        load_failed(current_, LoadFailure::no_response);
        return;
    case CoreTimer::game_view_hang:
        end_page_process();
        reload_or_give_up(PageProcessEnd::not_responding);
        return;
    }
}

void GameView::reload_or_give_up(PageProcessEnd why) {
    const std::string page = failure_ ? failure_->url : current_.empty() ? url_ : current_;
    const std::int64_t now = desktop_.monotonic_ms() - hang_waits_ms_;
    while (!automatic_reloads_.empty() && now - automatic_reloads_.front() >= kAutomaticReloadWindowMs) {
        automatic_reloads_.pop_front();
    }
    if (automatic_reloads_.size() < kMaxAutomaticReloads) {
        automatic_reloads_.push_back(now);
        stop(CoreTimer::game_view_retry);  // the reload is the next try
        load(page);
        return;
    }
    stop_retrying();
    stop(CoreTimer::game_view_response);
    desktop_.web_show_page(id_, unreachable_page(page, heading(why), reason(why), std::nullopt), page);
}

void GameView::close() {
    for (const CoreTimer timer : kTimers) stop(timer);
}

void GameView::load(std::string_view url) {
    current_ = url;
    desktop_.web_navigate(id_, current_);
    start(CoreTimer::game_view_response, kResponseTimeoutMs);
}

void GameView::end_page_process() {
    desktop_.web_end_page_process(id_);
    responsive_ = true;
    stop(CoreTimer::game_view_hang);
}

void GameView::stop_retrying() {
    failure_.reset();
    stop(CoreTimer::game_view_retry);
}

void GameView::start(CoreTimer timer, std::int32_t delay_ms) {
    desktop_.start_core_timer(timer, delay_ms);
    running_[static_cast<std::size_t>(timer)] = true;
}

void GameView::stop(CoreTimer timer) {
    if (!running(timer)) return;
    if (timer == CoreTimer::game_view_hang) count_hang_wait();
    desktop_.stop_core_timer(timer);
    running_[static_cast<std::size_t>(timer)] = false;
}

void GameView::count_hang_wait() { hang_waits_ms_ += desktop_.monotonic_ms() - hang_noticed_ms_; }

}  // namespace tessaryn
