#include "platform/gtk/page_events.h"

#include <optional>
#include <string>

namespace tessaryn::gtk {
namespace {

// Failures of the network as the core names them; other errors tell of loads the engine or the
// program stopped on purpose (a new navigation, a policy), which are not failures.
std::optional<LoadFailure> load_failure(const GError* error) {
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::host_not_found;
    if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED:
            return std::nullopt;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return LoadFailure::refused;
        case G_IO_ERROR_TIMED_OUT:
            return LoadFailure::timed_out;
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return LoadFailure::no_network;
        default:
            return LoadFailure::other;
        }
    }
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code != WEBKIT_NETWORK_ERROR_CANCELLED) {
        return LoadFailure::other;
    }
    if (g_str_has_prefix(g_quark_to_string(error->domain), "soup")) return LoadFailure::other;
    return std::nullopt;
}

// The program's own page arriving in the place of the URL it stands for is not reported.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* control = static_cast<Control*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string arrived = uri != nullptr ? uri : "";
    if (!control->own_page_for.empty() && arrived == control->own_page_for) {
        control->own_page_for.clear();
        return;
    }
    control->state->events->on_page_arrived(control->id, arrived);
}

// Only a failure before any page arrived replaces the page; the engine's own error page
// would be laid out in the middle of the tall view, far below what the window shows.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error, gpointer data) {
    if (event != WEBKIT_LOAD_STARTED || uri == nullptr) return FALSE;
    const auto why = load_failure(error);
    if (!why) return FALSE;
    auto* control = static_cast<Control*>(data);
    control->state->events->on_load_failed(control->id, uri, *why);
    return TRUE;
}

// A certificate the engine does not trust is never let through.
gboolean on_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
    auto* control = static_cast<Control*>(data);
    control->state->events->on_load_failed(control->id, uri != nullptr ? uri : "", LoadFailure::certificate);
    return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* control = static_cast<Control*>(data);
    control->state->events->on_page_process_ended(
        control->id,
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageProcessEnd::memory_limit : PageProcessEnd::crashed);
}

}  // namespace

void report_page_events(Control& control) {
    GtkWidget* view = control.widget;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &control);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &control);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), &control);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &control);
}

}  // namespace tessaryn::gtk
