// The thread that does the conversion's reads and writes: every task asked
// for runs exactly once, on the thread or on the caller that waits for it
// before the thread begins it, and no wait is left hanging.
#include "recolor/io_thread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

namespace {

constexpr int TASKS = 20000;
std::array<std::atomic<int>, TASKS> runs{};

void count_run(void* task)
{
    runs[static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(task))].fetch_add(1);
}

void* task_number(int task)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(task));
}

// Tasks asked for one or two at a time, as the reader and the writer ask
// for them, each waited for once or twice, sometimes at once and sometimes
// after a pause that lets the thread begin it first.
TEST(IoThread, RunsEveryTaskOnceWhoeverRunsIt)
{
    for (auto& count : runs) {
        count = 0;
    }
    std::mt19937 random{20261213};
    {
        IoThread io;
        for (int task = 0; task < TASKS; task += 2) {
            const std::uint64_t first = io.post(count_run, task_number(task));
            const std::uint64_t second = io.post(count_run, task_number(task + 1));
            ASSERT_NE(first, 0U);
            if (random() % 4 == 0) {
                std::this_thread::yield();
            }
            io.wait_for(random() % 2 == 0 ? first : second);
            io.wait_for(second);
            io.wait_for(first);
            ASSERT_EQ(runs[static_cast<std::size_t>(task)].load(), 1) << "task " << task;
            ASSERT_EQ(runs[static_cast<std::size_t>(task) + 1].load(), 1) << "task " << task + 1;
        }
        io.stop();
        io.wait_for(TASKS);  // long done
    }
    for (int task = 0; task < TASKS; ++task) {
        ASSERT_EQ(runs[static_cast<std::size_t>(task)].load(), 1) << "task " << task;
    }
}

// Tasks left for the thread when it is stopped still run, once.
TEST(IoThread, StopRunsWhatIsLeft)
{
    for (auto& count : runs) {
        count = 0;
    }
    {
        IoThread io;
        for (int task = 0; task < 6; ++task) {
            io.post(count_run, task_number(task));
        }
        io.stop();
    }
    for (int task = 0; task < 6; ++task) {
        EXPECT_EQ(runs[static_cast<std::size_t>(task)].load(), 1) << "task " << task;
    }
}

}  // namespace
