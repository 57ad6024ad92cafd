#include "platform/gtk/first_page.h"

#include "platform/gtk/controls.h"

namespace tessaryn::gtk {
namespace {

// After the engine's timers (G_PRIORITY_DEFAULT) and its dispatches (G_PRIORITY_HIGH_IDLE), but
// before GTK draws (GDK_PRIORITY_REDRAW): the first draw of the mapped view waits for the page
// process, which waits for this decision.
constexpr int kHeldDecisionPriority = G_PRIORITY_HIGH_IDLE + 10;

struct HeldDecision {
    WebKitWebView* view;
    WebKitPolicyDecision* decision;
};

// The decision as it would have gone: the view's other handlers, then the engine's own.
gboolean decide_held_response(gpointer data) {
    auto* held = static_cast<HeldDecision*>(data);
    gboolean handled = FALSE;
    if (gtk_widget_in_destruction(GTK_WIDGET(held->view))) {
        webkit_policy_decision_ignore(held->decision);
    } else {
        g_signal_emit_by_name(held->view, "decide-policy", held->decision, WEBKIT_POLICY_DECISION_TYPE_RESPONSE,
                              &handled);
    }
    g_object_unref(held->decision);
    g_object_unref(held->view);
    delete held;
    return G_SOURCE_REMOVE;
}

gboolean on_first_response(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer control);
void on_first_own_page(WebKitWebView* view, WebKitLoadEvent event, gpointer control);

// A window mapped late goes on top of its siblings: the controls' stacking is put back.
void uncover(WebKitWebView* view, gpointer control) {
    gtk_widget_set_child_visible(GTK_WIDGET(view), TRUE);
    restack_controls(*static_cast<Control*>(control)->state);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_response), control);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_own_page), control);
}

// The engine tells the page process that the page is now visible from a timer on the main
// loop; the answer is taken in an idle of lower priority, after it, so that the page, which
// runs no script before then, is visible from its first.
gboolean on_first_response(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer control) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    uncover(view, control);
    g_idle_add_full(kHeldDecisionPriority, decide_held_response,
                    new HeldDecision{WEBKIT_WEB_VIEW(g_object_ref(view)), WEBKIT_POLICY_DECISION(g_object_ref(decision))},
                    nullptr);
    return TRUE;
}

// The program's own pages come without an answer to decide on.
void on_first_own_page(WebKitWebView* view, WebKitLoadEvent event, gpointer control) {
    if (event == WEBKIT_LOAD_COMMITTED) uncover(view, control);
}

}  // namespace

void map_on_first_page(Control& control) {
    gtk_widget_set_child_visible(control.widget, FALSE);
    g_signal_connect(control.widget, "decide-policy", G_CALLBACK(on_first_response), &control);
    g_signal_connect(control.widget, "load-changed", G_CALLBACK(on_first_own_page), &control);
}

void draw_blank_views(const State& state, cairo_t* cr) {
    for (const auto& [id, control] : state.controls) {
        if (control.widget == nullptr || !WEBKIT_IS_WEB_VIEW(control.widget) ||
            gtk_widget_get_child_visible(control.widget)) {
            continue;
        }
        GtkAllocation place{};
        gtk_widget_get_allocation(control.widget, &place);
        cairo_rectangle(cr, place.x, place.y, place.width, place.height);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill(cr);
    }
}

}  // namespace tessaryn::gtk
