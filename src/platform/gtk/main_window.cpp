#include "platform/gtk/main_window.h"

#include <cstdint>

#include "platform/gtk/controls.h"
#include "platform/gtk/first_page.h"
#include "platform/gtk/gbk.h"
#include "platform/gtk/web_view.h"

namespace tessaryn::gtk {
namespace {

constexpr int kFrameAnswerTimeoutMs = 1000;

void set_icon(GtkWindow* window, const IconImage& image) {
    if (image.rgba.size() != std::size_t{IconImage::kSide} * IconImage::kSide * 4) return;
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, IconImage::kSide,
                                                IconImage::kSide, IconImage::kSide * 4);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
    g_bytes_unref(bytes);
}

// The client area is what the outer size leaves inside the frame. The window manager gives its
// frame in device pixels, the window's size is in the desktop's scaled ones.
void fit_client_area(State& state) {
    const int scale = gtk_widget_get_scale_factor(state.window);
    const int width = (state.outer.width * scale - state.frame.left - state.frame.right) / scale;
    const int height = (state.outer.height * scale - state.frame.top - state.frame.bottom) / scale;
    gtk_widget_set_size_request(state.layout, width, height);
    gtk_window_resize(GTK_WINDOW(state.window), width, height);
}

// With north-west gravity the position given is that of the frame's top-left corner.
void size_to_outer(State& state, const FrameExtents& frame) {
    state.frame = frame;
    fit_client_area(state);
    // As a position the user asked for, which window managers keep even partly off the screen.
    GdkGeometry unused{};
    gtk_window_set_geometry_hints(GTK_WINDOW(state.window), nullptr, &unused, GDK_HINT_USER_POS);
    gtk_window_move(GTK_WINDOW(state.window), state.outer.left, state.outer.top);
}

// The desktop's scale changed under the running program: the window stays where it is.
void on_scale_changed(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<State*>(data);
    fit_client_area(*state);
    for (const auto& [id, control] : state->controls) {
        if (control.widget != nullptr) size_control(*state, control);
    }
}

// A frame that changes once the window is up (one the window manager answered late, or a new
// desktop theme) changes the client area only: the window stays where it is, which may be where
// the user has moved it.
gboolean on_property_notify(GtkWidget*, GdkEventProperty* event, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) return FALSE;
    const auto frame = frame_extents(gtk_widget_get_window(state->window));
    if (frame && *frame != state->frame) {
        state->frame = *frame;
        fit_client_area(*state);
    }
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer state) {
    static_cast<State*>(state)->events->on_close_request();
    return TRUE;  // the core destroys the window itself
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* state = static_cast<State*>(data);
    state->window = nullptr;
    state->layout = nullptr;
    state->events->on_main_window_destroyed();
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer state) {
    Key key = Key::other;
    switch (event->keyval) {
    case GDK_KEY_Escape:
        key = Key::escape;
        break;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        key = Key::tab;
        break;
    default:
        break;
    }
    const Modifiers modifiers{(event->state & GDK_SHIFT_MASK) != 0, (event->state & GDK_CONTROL_MASK) != 0,
                              (event->state & GDK_MOD1_MASK) != 0};
    return static_cast<State*>(state)->events->on_key_down(key, modifiers);
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer state) {
    static_cast<State*>(state)->events->on_focus_in();
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer state) {
    static_cast<State*>(state)->events->on_focus_out();
    return FALSE;
}

gboolean on_draw_background(GtkWidget* widget, cairo_t* cr, gpointer state) {
    const Rgb face = button_face_colour(*static_cast<State*>(state));
    GtkLayout* layout = GTK_LAYOUT(widget);
    if (gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(layout))) {
        cairo_set_source_rgb(cr, face.r / 255.0, face.g / 255.0, face.b / 255.0);
        cairo_paint(cr);
        draw_blank_views(*static_cast<State*>(state), cr);
    }
    return FALSE;
}

std::uint8_t colour_channel(double value) { return static_cast<std::uint8_t>(value * 255.0 + 0.5); }

}  // namespace

Size primary_screen_size(const State& state) {
    if (!state.display_open) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (monitor == nullptr) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (monitor == nullptr) return {};
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
}

bool create_main_window(State& state, const MainWindowSetup& setup, DesktopEvents& events) {
    if (!state.display_open) return false;
    state.events = &events;
    state.outer = setup.outer;

    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(state.window);
    gtk_window_set_title(window, gbk_to_utf8(setup.title).c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
    set_icon(window, setup.icon);

    // A GtkLayout, unlike a GtkFixed, does not grow the window to its tallest child, takes
    // negative positions, and paints its children in the order they were put in.
    state.layout = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(state.window), state.layout);
    g_signal_connect(state.layout, "draw", G_CALLBACK(on_draw_background), &state);

    style_design_buttons(gtk_widget_get_screen(state.window));

    g_signal_connect(state.window, "delete-event", G_CALLBACK(on_delete), &state);
    g_signal_connect(state.window, "destroy", G_CALLBACK(on_destroy), &state);
    g_signal_connect(state.window, "key-press-event", G_CALLBACK(on_key_press), &state);
    g_signal_connect(state.window, "focus-in-event", G_CALLBACK(on_focus_in), &state);
    g_signal_connect(state.window, "focus-out-event", G_CALLBACK(on_focus_out), &state);
    gtk_widget_add_events(state.window, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(state.window, "property-notify-event", G_CALLBACK(on_property_notify), &state);
    g_signal_connect(state.window, "notify::scale-factor", G_CALLBACK(on_scale_changed), &state);

    gtk_widget_realize(state.window);
    GdkWindow* gdk_window = gtk_widget_get_window(state.window);
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(gdk_window,
                               static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    size_to_outer(state, request_frame_extents(gdk_window, kFrameAnswerTimeoutMs));
    return true;
}

WindowRef main_window_ref(const State& state) {
    if (state.window == nullptr || !gtk_widget_get_realized(state.window)) return 0;
    return static_cast<WindowRef>(reinterpret_cast<std::uintptr_t>(gtk_widget_get_window(state.window)));
}

void show_main_window(State& state) {
    gtk_widget_show(state.layout);
    gtk_window_present(GTK_WINDOW(state.window));
}

void destroy_main_window(State& state) {
    if (state.window == nullptr) return;
    end_web_views(state);
    gtk_widget_destroy(state.window);
    release_controls(state);
}

Rgb button_face_colour(const State& state) {
    GdkRGBA colour{0.965, 0.961, 0.957, 1.0};
    if (state.window != nullptr) {
        GtkStyleContext* style = gtk_widget_get_style_context(state.window);
        if (!gtk_style_context_lookup_color(style, "theme_bg_color", &colour)) {
            gtk_style_context_lookup_color(style, "theme_base_color", &colour);
        }
    }
    return {colour_channel(colour.red), colour_channel(colour.green), colour_channel(colour.blue)};
}

}  // namespace tessaryn::gtk
