#include "platform/gtk/controls.h"

#include <algorithm>
#include <string>

#include "platform/gtk/button_label.h"
#include "platform/gtk/cairo_canvas.h"
#include "platform/gtk/gbk.h"

namespace tessaryn::gtk {
namespace {

// The engine hands each frame of a web view to GTK as one cairo image surface in device pixels,
// and cairo makes none with more than 32767 rows or columns: a larger view is not drawn at all.
constexpr int kMaxSurfaceSide = 32767;

// Push buttons styled to exactly their design size: the theme's minimum sizes and padding
// would make them larger.
constexpr const char* kButtonCss =
    "button.design-button { min-width: 0; min-height: 0; padding: 0 2px; margin: 0; box-shadow: none; }"
    "button.design-button label { padding: 0; margin: 0; }";

std::string css_font(const FontDesign& font, const std::string& selector) {
    std::string families;
    for (const auto& family : font_families(font)) families += (families.empty() ? "\"" : ", \"") + family + "\"";
    return selector + " { font-family: " + families + "; font-size: " + std::to_string(font.char_height) +
           "px; font-weight: " + std::to_string(font.weight) + "; font-style: normal; }";
}

void on_clicked(GtkButton*, gpointer data) {
    auto* control = static_cast<Control*>(data);
    control->state->events->on_clicked(control->id);
}

gboolean on_draw_area(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* control = static_cast<Control*>(data);
    GdkRectangle dirty{};
    if (!gdk_cairo_get_clip_rectangle(cr, &dirty)) return TRUE;
    PangoContext* pango = gtk_widget_get_pango_context(widget);
    CairoCanvas canvas(cr, pango, pango_context_get_font_description(pango));
    control->state->events->on_paint(control->id, canvas, Rect{dirty.x, dirty.y, dirty.width, dirty.height});
    return TRUE;
}

}  // namespace

void style_design_buttons(GdkScreen* screen) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kButtonCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

bool create_push_button(State& state, ControlId id, const Rect& rect, std::string_view text, const FontDesign& font,
                        bool tab_stop) {
    GtkWidget* button = gtk_button_new();
    gtk_container_add(GTK_CONTAINER(button), button_label_new(gbk_to_utf8(text).c_str()));
    const std::string name = "design-button-" + std::to_string(id);
    gtk_widget_set_name(button, name.c_str());
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    gtk_style_context_add_class(style, "design-button");

    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = css_font(font, "#" + name);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    // Centred on every line, wrapping where the text is wider than the button.
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);

    gtk_widget_set_can_focus(button, tab_stop);
    gtk_widget_set_can_default(button, FALSE);
    gtk_widget_set_focus_on_click(button, TRUE);
    Control& control = adopt_control(state, id, button, rect);
    g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), &control);
    return true;
}

bool create_painted_area(State& state, ControlId id, const Rect& rect, std::string_view text) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, FALSE);
    atk_object_set_name(gtk_widget_get_accessible(area), gbk_to_utf8(text).c_str());
    Control& control = adopt_control(state, id, area, rect);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw_area), &control);
    return true;
}

Control& adopt_control(State& state, ControlId id, GtkWidget* widget, const Rect& rect) {
    Control& control = state.controls[id];
    control.state = &state;
    control.id = id;
    control.widget = GTK_WIDGET(g_object_ref_sink(widget));
    control.rect = rect;
    size_control(state, control);
    return control;
}

// Each control at its design size, but a web view no larger than the engine can draw at the
// window's scale: at scale 2 a view of more than 16383 rows would stay blank.
void size_control(const State& state, const Control& control) {
    int width = control.rect.width;
    int height = control.rect.height;
    if (WEBKIT_IS_WEB_VIEW(control.widget)) {
        const int scale = gtk_widget_get_scale_factor(state.window);
        width = std::min(width, kMaxSurfaceSide / scale);
        height = std::min(height, kMaxSurfaceSide / scale);
    }
    gtk_widget_set_size_request(control.widget, width, height);
}

void release_controls(State& state) {
    for (auto& [id, control] : state.controls) {
        if (control.widget == nullptr) continue;
        gtk_widget_destroy(control.widget);
        g_object_unref(control.widget);
        control.widget = nullptr;
    }
}

void stack_controls(State& state, std::span<const ControlId> top_to_bottom) {
    state.bottom_to_top.assign(top_to_bottom.rbegin(), top_to_bottom.rend());
    for (const ControlId id : state.bottom_to_top) {
        Control& control = state.controls[id];
        if (control.widget == nullptr) continue;
        gtk_layout_put(GTK_LAYOUT(state.layout), control.widget, control.rect.left, control.rect.top);
    }
}

void restack_controls(State& state) {
    for (const ControlId id : state.bottom_to_top) {
        GtkWidget* widget = state.controls[id].widget;
        if (widget != nullptr && gtk_widget_get_mapped(widget) && gtk_widget_get_has_window(widget)) {
            gdk_window_raise(gtk_widget_get_window(widget));
        }
    }
}

void show_control(State& state, ControlId id) {
    if (GtkWidget* widget = state.controls[id].widget) gtk_widget_show(widget);
}

std::optional<ControlId> focused_control(State& state) {
    if (state.window == nullptr) return std::nullopt;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(state.window));
    if (focus == nullptr) return std::nullopt;
    for (const auto& [id, control] : state.controls) {
        if (control.widget == nullptr) continue;
        if (focus == control.widget || gtk_widget_is_ancestor(focus, control.widget)) return id;
    }
    return std::nullopt;
}

void focus_control(State& state, ControlId id) {
    if (GtkWidget* widget = state.controls[id].widget) gtk_widget_grab_focus(widget);
}

}  // namespace tessaryn::gtk
