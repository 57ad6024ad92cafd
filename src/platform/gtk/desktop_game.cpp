#include "platform/gtk/desktop_game.h"

#include <cstdio>
#include <cstring>

namespace tessaryn {
namespace gtk {
namespace {

// The hidden-page timer clamp among the engine's features.
constexpr const char* kHiddenPageTimerThrottling = "HiddenPageDOMTimerThrottling";

// The engine's own construction of a view and nothing else: it leaves a cycle of a few small
// objects of the engine behind, as any WebKitGTK program does, which the leak checker is told of
// by this name.
[[gnu::noinline]] GtkWidget* construct_engine_view(WebKitWebContext* context, WebKitWebsitePolicies* policies) {
    return static_cast<GtkWidget*>(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "website-policies", policies, nullptr));
}

}  // namespace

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

void keep_full_pace_when_hidden(WebKitSettings* settings, const char* program_name) {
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
                             "minimised\n", program_name, kHiddenPageTimerThrottling);
    }
}

}  // namespace gtk
}  // namespace tessaryn
