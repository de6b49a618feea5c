// One thread that does the conversion's reads and writes, in the order they
// are asked for, while the conversion goes on. It starts with the first task,
// so a short log never needs it. The thread sleeps while it has nothing to
// do. Only a wait for a task the thread is running spins, and briefly: such
// a task is a read or a write under way, which often ends in less time than
// it takes to sleep and be woken. On a busy machine a longer spin would take
// the core that the other thread, or another program, needs. While a
// processor is free for it, the thread is kept off the processor of the
// thread that starts it (see thread_place.h), and a wait spins longer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class IoThread {
public:
    using Task = void (*)(void* owner);

    IoThread() = default;
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Runs task(owner) behind the thread, after every task asked for before
    // it, and gives the number to wait for. 0 when no thread could start:
    // the caller then does the work itself.
    std::uint64_t post(Task task, void* owner);

    // Returns once the task with this number is done; 0 is done already.
    // A task the thread has not begun yet is run here and now instead of
    // waited for, so that a busy thread hands its work back to an idle
    // caller. The tasks are independent of each other: reads of the input,
    // each of which takes the next chunk whichever thread runs it, and a
    // write of the output, one at a time.
    void wait_for(std::uint64_t number);

    // Ends the thread, once every task asked for is done. A task asked for
    // after this is refused (post() gives 0), never left to timing.
    void stop();

private:
    bool start();
    void run();
    template <typename Done>
    void sleep_until(Done done);
    template <typename Done>
    bool spin_until(Done done);
    void wake();

    // Tasks waiting to run: the conversion asks for at most four reads (the
    // chunks it reads ahead) and one write at a time, so the queue never
    // fills.
    static constexpr std::size_t QUEUE = 8;
    enum : unsigned char { waiting, begun, finished, taken_back };
    struct Entry {
        Task task;
        void* owner;
        std::atomic<unsigned char> state;
    };
    std::array<Entry, QUEUE> queue_{};
    std::atomic<std::uint64_t> posted_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned sleepers_ = 0;
    std::thread thread_;
    bool no_thread_ = false;
    std::chrono::microseconds spin_{0};  // how long a wait for a task under way spins
};
