// The engine's floor: a GTK 3 window holding nothing but a WebKitGTK view placed as the
// program places its game view, at (-8, -32) in a client area of the program's size.
//
//   floor URL VIEW_HEIGHT CLIENT_WIDTH CLIENT_HEIGHT
//
// Esc closes the window and ends the program. Its web processes run in the engine's sandbox, as
// the program's do wherever the sandbox can start.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer unused) {
    (void)unused;
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    gtk_widget_destroy(window);
    return TRUE;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        g_printerr("usage: floor URL VIEW_HEIGHT CLIENT_WIDTH CLIENT_HEIGHT\n");
        return 2;
    }
    gtk_init(NULL, NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* layout = gtk_layout_new(NULL, NULL);
    gtk_widget_set_size_request(layout, atoi(argv[3]), atoi(argv[4]));
    gtk_container_add(GTK_CONTAINER(window), layout);

    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_widget_set_size_request(view, 1024, atoi(argv[2]));
    gtk_layout_put(GTK_LAYOUT(layout), view, -8, -32);

    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
