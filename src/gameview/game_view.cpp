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
    case LoadFailure::other: break;
    }
    return texts::kOtherNetworkReason;
}

std::string_view reason(PageProcessEnd why) {
    return why == PageProcessEnd::memory_limit ? texts::kMemoryLimitReason : texts::kCrashedReason;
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
    stop_retrying();
}

void GameView::load_failed(std::string_view url, LoadFailure why) {
    if (!failure_ || failure_->url != url) {
        failure_ = Failure{std::string(url)};
    } else {
        ++failure_->tries;
    }
    const std::size_t last = std::size(kRetryDelaysMs) - 1;
    const std::int32_t delay_ms = kRetryDelaysMs[std::min(failure_->tries, last)];
    desktop_.web_show_page(id_, unreachable_page(url, texts::kUnreachableHeading, reason(why), delay_ms / 1000), url);
    desktop_.start_core_timer(CoreTimer::game_view_retry, delay_ms);
    retry_timer_running_ = true;
}

void GameView::retry_due() {
    if (!retry_timer_running_) return;  // a late one, after it was stopped
    retry_timer_running_ = false;       // one-shot: it has gone by itself
    if (failure_) load(failure_->url);
}

void GameView::page_process_ended(PageProcessEnd why) {
    const std::string page = failure_ ? failure_->url : current_.empty() ? url_ : current_;
    const std::int64_t now = desktop_.monotonic_ms();
    while (!automatic_reloads_.empty() && now - automatic_reloads_.front() >= kAutomaticReloadWindowMs) {
        automatic_reloads_.pop_front();
    }
    if (automatic_reloads_.size() < kMaxAutomaticReloads) {
        automatic_reloads_.push_back(now);
        stop_retry_timer();  // the reload is the next try
        load(page);
        return;
    }
    stop_retrying();
    desktop_.web_show_page(id_, unreachable_page(page, texts::kPageEndedHeading, reason(why), std::nullopt), page);
}

void GameView::close() { stop_retrying(); }

void GameView::load(std::string_view url) {
    current_ = url;
    desktop_.web_navigate(id_, current_);
}

void GameView::stop_retrying() {
    failure_.reset();
    stop_retry_timer();
}

void GameView::stop_retry_timer() {
    if (retry_timer_running_) desktop_.stop_core_timer(CoreTimer::game_view_retry);
    retry_timer_running_ = false;
}

}  // namespace tessaryn
