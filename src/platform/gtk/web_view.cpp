#include "platform/gtk/web_view.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gtk/controls.h"
#include "platform/gtk/gbk.h"
#include "platform/gtk/page_events.h"
#include "platform/gtk/page_policy.h"
#include "platform/gtk/web_sandbox.h"

namespace tessaryn::gtk {
namespace {

// Text size levels as the engine's text zoom: level 2 is the engine's normal size.
constexpr std::array<double, 5> kTextZoom{0.7, 0.85, 1.0, 1.15, 1.3};
// The hidden-page timer clamp among the engine's features.
constexpr const char* kHiddenPageTimerThrottling = "HiddenPageDOMTimerThrottling";

bool writable_folder(const gchar* dir) { return g_mkdir_with_parents(dir, 0700) == 0 && g_access(dir, W_OK) == 0; }

// Cookies and cache live where a browser keeps them, so that a player stays logged in. Where
// those folders cannot be written (a read-only home), the engine keeps everything in memory for
// the run: on disk it would lose the page's storage between one load and the next.
WebKitWebContext* web_context(State& state) {
    if (state.web_context != nullptr) return state.web_context;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), kProgramName, nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kProgramName, nullptr);
    const bool on_disk = writable_folder(data_dir) && writable_folder(cache_dir);
    WebKitWebsiteDataManager* data =
        on_disk ? webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                                  nullptr)
                : webkit_website_data_manager_new_ephemeral();
    state.web_context = webkit_web_context_new_with_website_data_manager(data);
    sandbox_web_processes(state.web_context, kProgramName);
    stop_downloads(state.web_context);
    if (on_disk) {
        gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(state.web_context), cookies,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
    }
    g_object_unref(data);
    g_free(cache_dir);
    g_free(data_dir);
    return state.web_context;
}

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
    // With acceleration a view this tall stays blank under a software renderer.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    Control& control = adopt_control(state, id, view, rect);
    apply_page_policy(WEBKIT_WEB_VIEW(view), [&control](std::string_view url, bool user_gesture) {
        control.state->events->on_outside_request(control.id, url, user_gesture);
    });

    g_signal_connect(view, "create", G_CALLBACK(on_create), &control);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &control);
    g_signal_connect(view, "print", G_CALLBACK(on_print), &control);
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), &control);
    report_page_events(control);
    return true;
}

void release_web_context(State& state) {
    if (state.web_context != nullptr) g_object_unref(state.web_context);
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

void web_end_page_process(State& state, ControlId id) {
    GtkWidget* view = state.controls[id].widget;
    if (view != nullptr) webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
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
