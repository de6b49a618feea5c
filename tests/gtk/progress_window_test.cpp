// The GTK progress window on a real (virtual) display: what it shows, that it
// cannot be closed, and that it is gone after hide(). Leaves a picture of it
// in gtk_progress.png in the working folder. Run through with_xvfb.sh.
#include "backend.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

constexpr char TITLE[] = "Convirtiendo el log";

void handle_pending_events()
{
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

std::vector<GtkWindow*> progress_windows()
{
    std::vector<GtkWindow*> found;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        if (title != nullptr && std::string{title} == TITLE && gtk_widget_get_visible(GTK_WIDGET(window))) {
            found.push_back(window);
        }
    }
    g_list_free(all);
    return found;
}

// The first widget of `type` inside `widget`, depth first.
GtkWidget* find_widget(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) {
        return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
        found = find_widget(GTK_WIDGET(item->data), type);
    }
    g_list_free(children);
    return found;
}

// Waits, handling events, until the window is on the screen.
bool await_mapped(GtkWidget* window)
{
    for (int tries = 0; tries < 200 && !gtk_widget_get_mapped(window); ++tries) {
        handle_pending_events();
        g_usleep(10000);
    }
    handle_pending_events();
    return gtk_widget_get_mapped(window) != 0;
}

void save_picture(GtkWidget* window)
{
    for (int rounds = 0; rounds < 20; ++rounds) {  // the last update painted too
        handle_pending_events();
        g_usleep(10000);
    }
    GdkWindow* surface = gtk_widget_get_window(window);
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface),
                                                    gdk_window_get_height(surface));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(picture, "gtk_progress.png", "png", nullptr, nullptr));
    g_object_unref(picture);
}

class GtkProgress : public testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr)) {
            GTEST_SKIP() << "no display";
        }
    }
};

TEST_F(GtkProgress, ShowsTheNameAndTheShareAndGoesAwayOnHide)
{
    const ProgressDisplay& display = gtk_progress();
    display.show(ProgressState{"monday.txt", 100, 400, 0.6});
    display.show(ProgressState{"monday.txt", 300, 400, 0.9});
    const std::vector<GtkWindow*> windows = progress_windows();
    ASSERT_EQ(windows.size(), 1u);
    GtkWidget* window = GTK_WIDGET(windows[0]);
    ASSERT_TRUE(await_mapped(window));

    GtkWidget* label = find_widget(window, GTK_TYPE_LABEL);
    GtkWidget* bar = find_widget(window, GTK_TYPE_PROGRESS_BAR);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "monday.txt");
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.75);
    EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(window)));
    save_picture(window);

    // Asked to close, as a window manager would: it stays.
    gtk_window_close(GTK_WINDOW(window));
    handle_pending_events();
    EXPECT_EQ(progress_windows().size(), 1u);

    display.hide();
    EXPECT_TRUE(progress_windows().empty());
}

// A log grown beyond the size it had at the start fills the bar, no more; a
// log without a known size keeps the bar moving.
TEST_F(GtkProgress, KeepsTheBarWithinItsRange)
{
    const ProgressDisplay& display = gtk_progress();
    display.show(ProgressState{"grown.txt", 500, 400, 1.0});
    std::vector<GtkWindow*> windows = progress_windows();
    ASSERT_EQ(windows.size(), 1u);
    GtkWidget* bar = find_widget(GTK_WIDGET(windows[0]), GTK_TYPE_PROGRESS_BAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 1.0);
    display.hide();

    display.show(ProgressState{"piped", 500, 0, 1.0});
    windows = progress_windows();
    ASSERT_EQ(windows.size(), 1u);
    display.hide();
    EXPECT_TRUE(progress_windows().empty());
}

}  // namespace
