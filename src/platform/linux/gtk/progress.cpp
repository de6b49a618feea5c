// The progress of a conversion as a small GTK window: the log's name and a
// progress bar, titled like the Windows one. It lives on the conversion's
// thread; each update lets GTK handle what is pending, so that the window
// paints and can be moved between chunks. Closing it is refused: the
// conversion cannot be stopped halfway, and the window goes when it ends.
//
// GTK must be initialised already, as the GTK dialogs do.
#include "backend.h"

#include <gtk/gtk.h>

namespace {

constexpr char TITLE[] = "Convirtiendo el log";
constexpr int BORDER = 12;
constexpr int SPACING = 8;
constexpr int WIDTH = 360;

GtkWidget* window = nullptr;
GtkWidget* bar = nullptr;

void handle_pending_events()
{
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

gboolean refuse_close(GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;  // handled: the window stays
}

void open_window(const char* name)
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), TITLE);
    gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window), WIDTH, -1);
    g_signal_connect(window, "delete-event", G_CALLBACK(refuse_close), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, SPACING);
    gtk_container_set_border_width(GTK_CONTAINER(box), BORDER);
    GtkWidget* label = gtk_label_new(name);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    bar = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
}

void show(const ProgressState& state)
{
    if (window == nullptr) {
        open_window(state.name);
    }
    if (state.total > 0) {
        const double share = static_cast<double>(state.done) / static_cast<double>(state.total);
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), share < 1.0 ? share : 1.0);
    } else {
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));  // no size: show that it moves
    }
    handle_pending_events();
}

void hide()
{
    if (window != nullptr) {
        gtk_widget_destroy(window);
        window = nullptr;
        bar = nullptr;
        handle_pending_events();  // off the screen before anything else comes up
    }
}

const ProgressDisplay GTK_PROGRESS{show, hide};

}  // namespace

const ProgressDisplay& gtk_progress()
{
    return GTK_PROGRESS;
}
