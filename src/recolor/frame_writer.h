// Writes the conversion's output frames. A full frame is written by the I/O
// thread while the next one is converted, so that copying the bytes into the
// system costs the conversion no time. Everything else is written on the
// calling thread, once the frame in hand is out: the order of the bytes never
// changes.
#pragma once

#include "byte_buffer.h"
#include "io_thread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string_view>

class FrameWriter {
public:
    FrameWriter(std::FILE* stream, IoThread& io) : stream_(stream), io_(io) {}
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Takes the first `size` bytes of `frame` to be written behind the
    // thread, and gives back in `frame` a frame of the same capacity to
    // fill. Without a thread (none could start), writes them now.
    void hand_over(ByteBuffer& frame, std::size_t size);

    // Writes `bytes` now, behind the frame in hand.
    void write_now(std::string_view bytes);

    // Writes out whatever the stream still buffers, behind the frame in hand.
    void flush_now();

    // True once a write has failed. A frame still in hand may fail later.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Waits for the frame in hand. Once a write has failed, the system's
    // reason for it is made the calling thread's latest, and true is given.
    bool finish();

private:
    static void write_spare(void* writer);
    void write(const char* bytes, std::size_t size);
    void note_failure();

    std::FILE* stream_;
    IoThread& io_;
    ByteBuffer spare_;  // the frame in hand, or the last one written
    std::size_t spare_size_ = 0;
    std::uint64_t in_hand_ = 0;  // the I/O thread's task that writes it
    std::atomic<bool> failed_{false};
    std::uint64_t error_ = 0;    // the reason for the first failure
};
