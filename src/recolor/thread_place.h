// Where the I/O thread runs. In a virtual machine the system often wakes
// the I/O thread on the processor the conversion is running on, although
// another one is idle, and the two threads then take turns on one processor
// for many milliseconds. So when the machine has a processor free for it,
// the I/O thread is kept off the conversion's; on a busy machine it is left
// where the system puts it. The platform layer implements these.
#pragma once

#include <thread>

// Where the conversion runs, noted on its thread before the I/O thread
// starts.
struct ThreadPlace {
    int processor;  // the conversion's processor; -1 when unknown
    bool apart;     // a processor is free for the I/O thread: keep it off this one
};

// Called on the conversion's thread.
ThreadPlace conversion_place();

// Called on the conversion's thread as soon as it has started `thread`,
// the I/O thread: keeps that one off the conversion's processor when
// `place.apart` says so. It is moved at once, even before it has run.
void keep_apart(std::thread& thread, const ThreadPlace& place);
