#include "io_thread.h"

#include "thread_place.h"

#include <chrono>
#include <system_error>

namespace {

// How long a wait for a task under way spins before it sleeps. While the
// thread has a processor of its own (see thread_place.h), the waiting side
// goes on up to a millisecond, yielding after SPIN: its processor is wanted
// by nothing else, and a sleep there is what lets the system move the two
// threads together again, when the thread wakes it. Otherwise briefly: on
// a busy machine a longer spin would take the core that the other thread,
// or another program, needs.
constexpr std::chrono::microseconds SPIN{50};
constexpr std::chrono::microseconds SPIN_APART{1000};

// Tells the processor that this is a spin: it idles a little and leaves the
// core to its other hardware thread. Every x86 processor takes the
// instruction (older ones as a plain no-op), so the 32-bit build has it too.
inline void spin_pause()
{
#if defined(__i386__) || defined(__x86_64__)
    __asm__ __volatile__("pause");
#endif
}

}  // namespace

IoThread::~IoThread()
{
    stop();
}

std::uint64_t IoThread::post(Task task, void* owner)
{
    if (!start()) {
        return 0;
    }
    const std::uint64_t number = posted_.load(std::memory_order_relaxed);
    sleep_until([&] { return number - done_.load(std::memory_order_acquire) < QUEUE; });
    Entry& entry = queue_[number % QUEUE];
    entry.task = task;
    entry.owner = owner;
    entry.state.store(waiting, std::memory_order_relaxed);
    posted_.store(number + 1, std::memory_order_release);
    wake();
    return number + 1;
}

void IoThread::wait_for(std::uint64_t number)
{
    if (number <= done_.load(std::memory_order_acquire)) {
        return;
    }
    Entry& entry = queue_[(number - 1) % QUEUE];
    unsigned char state = waiting;
    if (entry.state.compare_exchange_strong(state, taken_back, std::memory_order_acq_rel)) {
        entry.task(entry.owner);  // the thread passes it by
        return;
    }
    if (state == begun) {  // otherwise done, here or by the thread
        const auto finished_now = [&] {
            return entry.state.load(std::memory_order_acquire) == finished;
        };
        if (!spin_until(finished_now)) {
            sleep_until(finished_now);
        }
    }
}

void IoThread::stop()
{
    stopping_.store(true, std::memory_order_release);
    wake();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool IoThread::start()
{
    if (stopping_.load(std::memory_order_acquire)) {
        return false;  // a task asked for after stop() is refused: the caller does it
    }
    if (!thread_.joinable() && !no_thread_) {
        try {
            const ThreadPlace place = conversion_place();
            thread_ = std::thread(&IoThread::run, this);
            keep_apart(thread_, place);
            spin_ = place.apart ? SPIN_APART : SPIN;
        } catch (const std::system_error&) {
            no_thread_ = true;
        }
    }
    return thread_.joinable();
}

// The thread: runs the tasks in order; once stopped, ends when none is left.
void IoThread::run()
{
    for (;;) {
        const std::uint64_t number = done_.load(std::memory_order_relaxed);
        sleep_until([&] {
            return posted_.load(std::memory_order_acquire) > number ||
                   stopping_.load(std::memory_order_acquire);
        });
        if (posted_.load(std::memory_order_acquire) == number) {
            return;
        }
        Entry& entry = queue_[number % QUEUE];
        unsigned char expected = waiting;
        if (entry.state.compare_exchange_strong(expected, begun, std::memory_order_acq_rel)) {
            entry.task(entry.owner);
            entry.state.store(finished, std::memory_order_release);
        }
        done_.store(number + 1, std::memory_order_release);
        wake();
    }
}

// Sleeps until a wake() finds `done` so.
template <typename Done>
void IoThread::sleep_until(Done done)
{
    if (done()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleepers_;
    changed_.wait(lock, done);
    --sleepers_;
}

// Spins for at most spin_ until `done`; false when it is not done by then.
// Past SPIN it gives its processor to any other thread ready to run there
// at each turn, without sleeping: where the two threads cannot run at once
// (under a tool that runs one thread at a time), the other one goes on.
template <typename Done>
bool IoThread::spin_until(Done done)
{
    const auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1; !done(); ++round) {
        spin_pause();
        if (round % 64 == 0 && std::chrono::steady_clock::now() - start > SPIN) {
            while (!done()) {
                if (std::chrono::steady_clock::now() - start > spin_) {
                    return false;
                }
                std::this_thread::yield();
            }
            return true;
        }
    }
    return true;
}

// Called after a change that a sleeping wait may be waiting for. The lock
// orders the change before a waiter's last look, so no wake-up is lost.
void IoThread::wake()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (sleepers_ == 0) {
            return;
        }
    }
    changed_.notify_all();
}
