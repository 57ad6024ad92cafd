#include "platform/gtk/page_watch.h"

namespace tessaryn::gtk {
namespace {

// A question is asked this often, and the page counts as not answering once one has waited
// this long: the engine's own limit for the messages it waits on.
constexpr guint kAskIntervalMs = 2000;
constexpr gint64 kAnswerLimitUs = 3 * G_USEC_PER_SEC;
// Whether the page could copy a selection: answered by the page process's main thread, where
// the page's script runs, and cheaper than running a script; the page sees nothing of it.
constexpr const char* kQuestion = WEBKIT_EDITING_COMMAND_COPY;

void report(Control& control) {
    auto* view = WEBKIT_WEB_VIEW(control.widget);
    const bool responsive = webkit_web_view_get_is_web_process_responsive(view) && !control.watch.late;
    if (responsive == control.watch.reported_responsive) return;
    control.watch.reported_responsive = responsive;
    control.state->events->on_page_responsive(control.id, responsive);
}

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // Cancelled: the view is going, and the control with it.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error != nullptr) g_error_free(error);
    if (cancelled) return;
    // Any answer counts, an error too (a page process that has gone answers at once).
    auto* control = static_cast<Control*>(data);
    g_clear_object(&control->watch.question);
    control->watch.late = false;
    report(*control);
}

gboolean on_ask(gpointer data) {
    auto* control = static_cast<Control*>(data);
    PageWatch& watch = control->watch;
    if (watch.question != nullptr) {
        if (!watch.late && g_get_monotonic_time() - watch.asked_us >= kAnswerLimitUs) {
            watch.late = true;
            report(*control);
        }
        return G_SOURCE_CONTINUE;
    }
    watch.question = g_cancellable_new();
    watch.asked_us = g_get_monotonic_time();
    webkit_web_view_can_execute_editing_command(WEBKIT_WEB_VIEW(control->widget), kQuestion, watch.question, on_answer,
                                                control);
    return G_SOURCE_CONTINUE;
}

void on_engine_responsiveness(WebKitWebView*, GParamSpec*, gpointer data) { report(*static_cast<Control*>(data)); }

}  // namespace

void watch_page_process(Control& control) {
    g_signal_connect(control.widget, "notify::is-web-process-responsive", G_CALLBACK(on_engine_responsiveness),
                     &control);
    control.watch.ask_source = g_timeout_add(kAskIntervalMs, on_ask, &control);
}

void stop_watching_page_process(Control& control) {
    PageWatch& watch = control.watch;
    if (watch.ask_source != 0) g_source_remove(watch.ask_source);
    watch.ask_source = 0;
    if (watch.question != nullptr) g_cancellable_cancel(watch.question);
    g_clear_object(&watch.question);
    if (control.widget != nullptr) {
        g_signal_handlers_disconnect_by_func(control.widget, reinterpret_cast<gpointer>(on_engine_responsiveness),
                                             &control);
    }
}

}  // namespace tessaryn::gtk
