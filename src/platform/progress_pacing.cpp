// When the progress of a conversion is shown, on every system. A short
// conversion shows nothing: the display comes up only once the conversion
// has run for half a second, and is then redrawn ten times a second at
// most, so that drawing costs the conversion nothing it would notice. Each
// redraw is also when a window's pending events are handled.
#include "platform/platform.h"
#include "platform/progress_display.h"
#include "recolor/progress_channel.h"

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration SHOW_AFTER = std::chrono::milliseconds(500);
constexpr Clock::duration REDRAW_EVERY = std::chrono::milliseconds(100);

struct Progress {
    bool running = false;
    bool shown = false;
    std::string name;
    std::uint64_t total = 0;
    Clock::time_point start;
    Clock::time_point next_draw;
};

Progress progress;

}  // namespace

void progress_begin(std::FILE* source, const char* source_path)
{
    progress.running = true;
    progress.shown = false;
    progress.name = file_name_of(source_path);
    progress.total = file_size(source);
    progress.start = Clock::now();
    progress.next_draw = progress.start + SHOW_AFTER;
}

void progress_update(std::uint64_t bytes_read)
{
    if (!progress.running) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < progress.next_draw) {
        return;
    }
    progress.next_draw = now + REDRAW_EVERY;
    const std::chrono::duration<double> elapsed = now - progress.start;
    if (!draw_progress(ProgressState{progress.name.c_str(), bytes_read, progress.total, elapsed.count()})) {
        progress.running = false;  // no display to be had: convert without one
        return;
    }
    progress.shown = true;
}

void progress_end()
{
    if (progress.shown) {
        remove_progress();
    }
    progress.running = false;
    progress.shown = false;
}
