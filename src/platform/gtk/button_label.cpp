#include "platform/gtk/button_label.h"

namespace tessaryn::gtk {
namespace {

struct ButtonLabel {
    GtkLabel parent;
};

struct ButtonLabelClass {
    GtkLabelClass parent_class;
};

G_DEFINE_TYPE(ButtonLabel, button_label, GTK_TYPE_LABEL)

void button_label_init(ButtonLabel*) {}

void button_label_class_init(ButtonLabelClass* label_class) {
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(label_class);
    widget_class->get_preferred_height = [](GtkWidget* widget, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(button_label_parent_class)->get_preferred_height(widget, minimum, natural);
        *minimum = 0;
    };
    widget_class->get_preferred_height_for_width = [](GtkWidget* widget, gint width, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(button_label_parent_class)->get_preferred_height_for_width(widget, width, minimum, natural);
        *minimum = 0;
    };
    widget_class->get_preferred_height_and_baseline_for_width = [](GtkWidget* widget, gint width, gint* minimum,
                                                                   gint* natural, gint* minimum_baseline,
                                                                   gint* natural_baseline) {
        GTK_WIDGET_CLASS(button_label_parent_class)
            ->get_preferred_height_and_baseline_for_width(widget, width, minimum, natural, minimum_baseline,
                                                           natural_baseline);
        *minimum = 0;
        *minimum_baseline = -1;
        *natural_baseline = -1;
    };
}

}  // namespace

GtkWidget* button_label_new(const char* utf8_text) {
    return GTK_WIDGET(g_object_new(button_label_get_type(), "label", utf8_text, "visible", TRUE, nullptr));
}

}  // namespace tessaryn::gtk
