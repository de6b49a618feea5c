// On Windows the I/O thread is left where the system puts it: the turns
// taken on one processor were seen, and measured, on Linux only.
#include "recolor/thread_place.h"

ThreadPlace conversion_place()
{
    return {-1, false};
}

void keep_apart(std::thread&, const ThreadPlace&) {}
