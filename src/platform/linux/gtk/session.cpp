// The one place where GTK is started.
#include "session.h"

#include <gtk/gtk.h>
#include <unistd.h>

namespace {

// GTK's own notes and warnings would land on standard error, which carries
// the trace when it is redirected to a file: there they would corrupt it.
// They are kept only when standard error is a terminal, where no trace goes.
GLogWriterOutput quiet_writer(GLogLevelFlags level, const GLogField* fields, gsize count,
                              gpointer)
{
    const bool serious = (level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) != 0;
    if (serious || isatty(STDERR_FILENO)) {
        return g_log_writer_default(level, fields, count, nullptr);
    }
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

bool start_gtk()
{
    static const bool ready = [] {
        g_log_set_writer_func(quiet_writer, nullptr, nullptr);
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return ready;
}

void settle_gtk()
{
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
}
