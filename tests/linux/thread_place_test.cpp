// Keeping the I/O thread off the conversion's processor: each case starts
// a thread, places it, and lets it look at where it may run.
#include "recolor/thread_place.h"

#include <gtest/gtest.h>
#include <atomic>
#include <sched.h>
#include <thread>

namespace {

cpu_set_t allowed_now()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    return allowed;
}

// What a thread placed by `place` finds as it runs: its allowed processors
// and the one it runs on.
struct Found {
    cpu_set_t allowed;
    int processor;
};

Found place_a_thread(const ThreadPlace& place)
{
    std::atomic<bool> placed{false};
    Found found{};
    std::thread thread([&] {
        while (!placed.load()) {
            std::this_thread::yield();
        }
        found.allowed = allowed_now();
        found.processor = sched_getcpu();
    });
    keep_apart(thread, place);
    placed.store(true);
    thread.join();
    return found;
}

TEST(ThreadPlace, AThreadKeptApartLeavesTheProcessorItIsToldOf)
{
    const cpu_set_t allowed = allowed_now();
    if (CPU_COUNT(&allowed) < 2) {
        GTEST_SKIP() << "a single processor is allowed";
    }
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            const Found found = place_a_thread(ThreadPlace{processor, true});
            EXPECT_FALSE(CPU_ISSET(processor, &found.allowed)) << "processor " << processor;
            EXPECT_EQ(CPU_COUNT(&found.allowed), CPU_COUNT(&allowed) - 1) << "processor " << processor;
            EXPECT_NE(found.processor, processor);
        }
    }
}

TEST(ThreadPlace, AThreadNotKeptApartMayRunAnywhere)
{
    const cpu_set_t allowed = allowed_now();
    const Found found = place_a_thread(ThreadPlace{sched_getcpu(), false});
    EXPECT_TRUE(CPU_EQUAL(&found.allowed, &allowed));
}

// With one processor allowed, the I/O thread has nowhere else to go.
TEST(ThreadPlace, OneProcessorAllowedIsNeverLeft)
{
    std::thread([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const ThreadPlace place = conversion_place();
        EXPECT_FALSE(place.apart);
        EXPECT_EQ(place.processor, sched_getcpu());
        const Found found = place_a_thread(ThreadPlace{place.processor, true});
        EXPECT_TRUE(CPU_EQUAL(&found.allowed, &one));
    }).join();
}

}  // namespace
