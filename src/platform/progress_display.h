// The progress display of a long conversion, as each system draws it. When
// to put it up and how often to redraw it is decided once, in
// progress_pacing.cpp, for every system; the system's own file only draws.
#pragma once

#include <cstdint>
#include <cstdio>

// How far a long conversion has got, as its display is told.
struct ProgressState {
    const char* name;        // the source's file name, without its folder
    std::uint64_t done;      // bytes of the source read so far
    std::uint64_t total;     // the source's size; 0 when it is not known
    double seconds;          // since the conversion started
};

// Puts the display up on its first call and brings it up to date on later
// ones. False when the system would not show one: the conversion then goes
// on without it.
bool draw_progress(const ProgressState& state);

// Takes the display away; called only after draw_progress said true.
void remove_progress();
