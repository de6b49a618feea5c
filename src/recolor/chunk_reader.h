// Reads the input a chunk at a time. An input that never waits (a file) is
// read a few chunks ahead of the conversion by the I/O thread, so that
// copying the bytes out of the system costs the conversion no time; that
// starts once a first full chunk shows that more may follow, so a short log
// never needs the thread. A stream is read only when the conversion needs
// it, after its output has gone out.
#pragma once

#include "byte_buffer.h"
#include "io_thread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

// What one read gave: its bytes, and those before a Ctrl-Z among them.
struct ChunkRead {
    std::size_t got;   // 0 at the end of the input, or when a read failed
    std::size_t kept;  // before the first Ctrl-Z; `got` when there is none
};

class ChunkReader {
public:
    using ReadSome = std::size_t (*)(std::FILE*, char*, std::size_t);

    // The most chunks a reader reads ahead.
    static constexpr std::size_t MOST_AHEAD = 4;

    // Each chunk is read to `at` bytes into a buffer, `size` bytes at most;
    // by `io`, up to `ahead` chunks ahead (at most MOST_AHEAD; 0: only as
    // the conversion needs them).
    ChunkReader(std::FILE* stream, ReadSome read_some, std::size_t at, std::size_t size,
                std::size_t ahead, IoThread& io)
        : stream_(stream), read_some_(read_some), at_(at), size_(size), may_read_ahead_(ahead > 0),
          ahead_count_(ahead < MOST_AHEAD ? ahead : MOST_AHEAD), io_(io)
    {
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk: the `carried` bytes at `from` in `buffer` are put just
    // before its bytes, and `buffer` becomes the buffer that holds both;
    // `begin` is where they start. The old buffer goes to read a chunk
    // further on. Reading ends once a read is empty, short or cut by a Ctrl-Z.
    ChunkRead next(ByteBuffer& buffer, std::size_t from, std::size_t carried,
                   std::size_t& begin);

    // Whether a read has failed; the reading ends there.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Waits for the chunks still being read. The system's reason for a failed
    // read is made the calling thread's latest.
    void finish();

private:
    ChunkRead read_now(ByteBuffer& buffer);
    void start_reading_ahead(const ByteBuffer& buffer);
    void ask_for_read();
    void wait_for_oldest();
    static void read_ahead(void* reader);
    ChunkRead read_into(char* buffer);

    std::FILE* stream_;
    ReadSome read_some_;
    std::size_t at_;
    std::size_t size_;
    bool may_read_ahead_;
    std::size_t ahead_count_;
    IoThread& io_;
    bool reading_ahead_ = false;
    // The chunks read ahead: the one numbered n goes to buffer n % ahead_count_.
    std::array<ByteBuffer, MOST_AHEAD> ahead_{};
    std::array<ChunkRead, MOST_AHEAD> ahead_reads_{};
    std::uint64_t taken_ = 0;  // chunks the conversion has taken from them
    std::atomic<std::uint64_t> ready_{0};  // chunks read ahead so far
    // The reads asked for and not waited for yet, oldest first: each reads
    // the next chunk, whichever thread runs it, one at a time.
    std::array<std::uint64_t, MOST_AHEAD> asked_{};
    std::size_t oldest_ = 0;
    std::size_t asked_count_ = 0;
    std::mutex reading_;
    std::uint64_t reads_begun_ = 0;  // under reading_
    bool reads_ended_ = false;       // under reading_: a read was not full
    std::atomic<bool> failed_{false};  // set by whichever thread read
    std::uint64_t error_ = 0;
};
