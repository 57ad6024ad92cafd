#include "platform/gtk/web_view.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gtk/controls.h"
#include "platform/gtk/first_page.h"
#include "platform/gtk/gbk.h"
#include "platform/gtk/page_events.h"
#include "platform/gtk/page_policy.h"
#include "platform/gtk/page_watch.h"
#include "platform/gtk/web_context.h"

namespace tessaryn::gtk {
namespace {

// Text size levels as the engine's text zoom: level 2 is the engine's normal size.
constexpr std::array<double, 5> kTextZoom{0.7, 0.85, 1.0, 1.15, 1.3};
// The hidden-page timer clamp among the engine's features.
constexpr const char* kHiddenPageTimerThrottling = "HiddenPageDOMTimerThrottling";

// The engine's own construction of a view and nothing else: it leaves a cycle of a few small
// objects of the engine behind, as any WebKitGTK program does, which the leak checker is told of
// by this name.
[[gnu::noinline]] GtkWidget* construct_engine_view(WebKitWebContext* context, WebKitWebsitePolicies* policies) {
    return static_cast<GtkWidget*>(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "website-policies", policies, nullptr));
}

// The game view, allowed to start sound without waiting for the player's first click.
GtkWidget* new_game_view(WebKitWebContext* context) {
    // Website policies are given when the view is made, and only then. Autoplay allowed: Web
    // Audio contexts start running and media elements with sound play at once, as in the
    // Windows program's browser control.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    GtkWidget* view = construct_engine_view(context, policies);
    g_object_unref(policies);
    return view;
}

// Keeps the page's timers at their pace while the window is minimised or covered.
void keep_full_pace_when_hidden(WebKitSettings* settings) {
    // The engine clamps a hidden page's timers to about one a second, which would run a game
    // driven by timers at a tenth of its pace while the player looks at another window.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::strcmp(webkit_feature_get_identifier(feature), kHiddenPageTimerThrottling) != 0) continue;
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
        found = true;
    }
    webkit_feature_list_unref(features);
    if (!found) {
        std::fprintf(stderr, "%s: this WebKitGTK has no feature %s; timers may slow down while the window is "
                             "minimised\n", kProgramName, kHiddenPageTimerThrottling);
    }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* control = static_cast<Control*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (const char* uri = webkit_uri_request_get_uri(request)) {
        control->state->events->on_outside_request(control->id, uri, webkit_navigation_action_is_user_gesture(action));
    }
    return nullptr;
}

// Silent: the engine shows no dialog of its own; scripts get the answer a dismissed one gives,
// except that a page asking to be kept is left, so that it cannot hold the view on itself.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (!static_cast<Control*>(data)->silent) return FALSE;
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    return static_cast<gboolean>(static_cast<Control*>(data)->silent);
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    if (!static_cast<Control*>(data)->silent) return FALSE;
    webkit_authentication_request_cancel(request);
    return TRUE;
}

}  // namespace

bool create_web_view(State& state, ControlId id, const Rect& rect) {
    GtkWidget* view = new_game_view(web_context(state));
    if (view == nullptr) return false;
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    keep_full_pace_when_hidden(settings);
    // With acceleration a view this tall stays blank under a software renderer, through the
    // engine's DMA-BUF renderer, and without that renderer its first paint comes no sooner.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    Control& control = adopt_control(state, id, view, rect);
    map_on_first_page(control);
    apply_page_policy(WEBKIT_WEB_VIEW(view), [&control](std::string_view url, bool user_gesture) {
        control.state->events->on_outside_request(control.id, url, user_gesture);
    });

    g_signal_connect(view, "create", G_CALLBACK(on_create), &control);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &control);
    g_signal_connect(view, "print", G_CALLBACK(on_print), &control);
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), &control);
    report_page_events(control);
    watch_page_process(control);
    return true;
}

// A page that does not answer would hold on to its process, spinning, for seconds after the
// program has gone: the process is ended before its view.
void end_web_views(State& state) {
    for (auto& [id, control] : state.controls) {
        if (control.widget == nullptr || !WEBKIT_IS_WEB_VIEW(control.widget)) continue;
        stop_watching_page_process(control);
        webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(control.widget));
    }
}

void web_end_page_process(State& state, ControlId id) {
    GtkWidget* view = state.controls[id].widget;
    if (view != nullptr) webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
}

void web_set_silent(State& state, ControlId id, bool silent) { state.controls[id].silent = silent; }

void web_set_text_size(State& state, ControlId id, int level) {
    GtkWidget* view = state.controls[id].widget;
    if (view == nullptr || level < 0 || level >= static_cast<int>(kTextZoom.size())) return;
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), kTextZoom[static_cast<std::size_t>(level)]);
}

void web_navigate(State& state, ControlId id, std::string_view url) {
    Control& control = state.controls[id];
    if (control.widget == nullptr) return;
    control.own_page_for.clear();
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(control.widget), std::string(url).c_str());
}

// The page is in the program's code page; the engine takes it as UTF-8. It stands in the place
// of `url`, so that going back and forth in the view's history finds it there.
void web_show_page(State& state, ControlId id, std::string_view html, std::string_view url) {
    Control& control = state.controls[id];
    if (control.widget == nullptr) return;
    control.own_page_for = url;
    webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(control.widget), gbk_to_utf8(html).c_str(),
                                        control.own_page_for.c_str(), nullptr);
}

}  // namespace tessaryn::gtk
