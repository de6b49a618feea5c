// Reads the input a chunk at a time. An input that never waits (a file) is
// read one chunk ahead of the conversion by the I/O thread, so that copying
// the bytes out of the system costs the conversion no time; that starts once
// a first full chunk shows that more may follow, so a short log never needs
// the thread. A stream is read only when the conversion needs it, after its
// output has gone out.
#pragma once

#include "byte_buffer.h"
#include "io_thread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

// What one read gave: its bytes, and those before a Ctrl-Z among them.
struct ChunkRead {
    std::size_t got;   // 0 at the end of the input, or when a read failed
    std::size_t kept;  // before the first Ctrl-Z; `got` when there is none
};

class ChunkReader {
public:
    using ReadSome = std::size_t (*)(std::FILE*, char*, std::size_t);

    // Each chunk is read to `at` bytes into a buffer, `size` bytes at most;
    // one ahead, by `io`, when `ahead`.
    ChunkReader(std::FILE* stream, ReadSome read_some, std::size_t at, std::size_t size,
                bool ahead, IoThread& io)
        : stream_(stream), read_some_(read_some), at_(at), size_(size), may_read_ahead_(ahead),
          io_(io)
    {
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk: the `carried` bytes at `from` in `buffer` are put just
    // before its bytes, and `buffer` becomes the buffer that holds both;
    // `begin` is where they start. The old buffer goes to read the chunk
    // after it. Reading ends once a read is empty, short or cut by a Ctrl-Z.
    ChunkRead next(ByteBuffer& buffer, std::size_t from, std::size_t carried,
                   std::size_t& begin);

    // Whether a read has failed; the reading ends there.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Waits for a chunk still being read. The system's reason for a failed
    // read is made the calling thread's latest.
    void finish();

private:
    ChunkRead read_now(ByteBuffer& buffer);
    void read_ahead(ByteBuffer& buffer);
    static void read_spare(void* reader);
    ChunkRead read_into(char* buffer);

    std::FILE* stream_;
    ReadSome read_some_;
    std::size_t at_;
    std::size_t size_;
    bool may_read_ahead_;
    IoThread& io_;
    ByteBuffer spare_;  // the chunk read ahead, or being read
    ChunkRead ahead_read_{0, 0};
    std::uint64_t ahead_ = 0;  // the I/O thread's task that reads it; 0: none
    std::atomic<bool> failed_{false};  // set by whichever thread read
    std::uint64_t error_ = 0;
};
