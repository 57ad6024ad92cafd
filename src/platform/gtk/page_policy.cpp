#include "platform/gtk/page_policy.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

// What the engine already refuses by itself, and is left to it: windows opened by script without
// a click, navigations of a web page to file: URLs, and a page's own resizeTo, moveTo and close,
// which only reach signals that the program does not act on.

namespace tessaryn::gtk {
namespace {

constexpr const char* kPolicyKey = "tessaryn-page-policy";
// Enough for the navigations a page starts at one go; older ones have long been decided.
constexpr std::size_t kRememberedNavigations = 16;

class PagePolicy {
public:
    explicit PagePolicy(DownloadRequested download_requested)
        : download_requested_(std::move(download_requested)) {}

    // The engine tells whether the player started a navigation only when it asks whether to
    // follow it; a download that the navigation turns into comes later and is known by its URL.
    void remember(WebKitNavigationAction* action) {
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr) return;
        if (navigations_.size() == kRememberedNavigations) navigations_.pop_front();
        navigations_.emplace_back(uri, webkit_navigation_action_is_user_gesture(action));
    }

    void download_requested(const char* uri) {
        if (uri == nullptr) return;
        const auto last = std::find_if(navigations_.rbegin(), navigations_.rend(),
                                       [&](const auto& navigation) { return navigation.first == uri; });
        download_requested_(uri, last != navigations_.rend() && last->second);
    }

private:
    DownloadRequested download_requested_;
    std::deque<std::pair<std::string, bool>> navigations_;  // URL, started by the player
};

void delete_policy(gpointer policy) { delete static_cast<PagePolicy*>(policy); }

PagePolicy* policy_of(WebKitWebView* view) {
    return view == nullptr ? nullptr : static_cast<PagePolicy*>(g_object_get_data(G_OBJECT(view), kPolicyKey));
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    if (headers == nullptr || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
        return false;
    }
    const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return attachment;
}

bool has_content(WebKitURIResponse* response) {
    const guint status = webkit_uri_response_get_status_code(response);
    return status >= 200 && status < 300 && status != SOUP_STATUS_NO_CONTENT && status != SOUP_STATUS_RESET_CONTENT;
}

// A response marked as an attachment, which the engine would save in the user's download folder,
// or one the engine cannot show, which it would silently drop, becomes a download request.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    PagePolicy* policy = policy_of(view);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        policy->remember(webkit_navigation_policy_decision_get_navigation_action(navigation));
        return FALSE;
    }
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    if (!has_content(response)) return FALSE;
    if (!is_attachment(response) && webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(response_decision);
    policy->download_requested(webkit_uri_request_get_uri(request));
    return TRUE;
}

// Downloads that start without a response to decide on: a link with a download attribute, the
// context menu's download items.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
    PagePolicy* policy = policy_of(webkit_download_get_web_view(download));
    WebKitURIRequest* request = webkit_download_get_request(download);
    if (policy != nullptr && request != nullptr) policy->download_requested(webkit_uri_request_get_uri(request));
}

// Geolocation, notifications, camera and microphone, the clipboard, pointer lock (which the
// engine alone would grant) and whatever else a page may ask for: refused without a question.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

}  // namespace

void stop_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void apply_page_policy(WebKitWebView* view, DownloadRequested download_requested) {
    g_object_set_data_full(G_OBJECT(view), kPolicyKey, new PagePolicy(std::move(download_requested)), delete_policy);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // The engine would make the main window fill the screen for a page's full-screen request.
    webkit_settings_set_enable_fullscreen(settings, FALSE);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);
}

}  // namespace tessaryn::gtk
