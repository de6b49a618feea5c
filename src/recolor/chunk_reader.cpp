#include "chunk_reader.h"

#include "thread_error.h"

#include <cstring>
#include <utility>

namespace {

constexpr char CTRL_Z = '\x1a';

// Only a full chunk may have more behind it; after anything else (the end,
// a failure, a Ctrl-Z) the input is not read again.
bool more_may_follow(const ChunkRead& read, std::size_t size)
{
    return read.got == size && read.kept == size;
}

}  // namespace

ChunkRead ChunkReader::next(ByteBuffer& buffer, std::size_t from, std::size_t carried,
                            std::size_t& begin)
{
    begin = at_ - carried;
    if (!reading_ahead_) {  // read here and now
        std::memmove(buffer.data() + begin, buffer.data() + from, carried);
        return read_now(buffer);
    }
    while (ready_.load(std::memory_order_acquire) <= taken_ && asked_count_ > 0) {
        wait_for_oldest();  // taken back here when the thread has not begun it
    }
    ByteBuffer& chunk = ahead_[taken_ % ahead_count_];
    const ChunkRead read = ahead_reads_[taken_ % ahead_count_];
    std::memcpy(chunk.data() + begin, buffer.data() + from, carried);
    std::swap(buffer, chunk);  // the old buffer takes a chunk further on
    ++taken_;
    if (more_may_follow(read, size_)) {
        ask_for_read();  // into the old buffer, now free
    } else {
        reading_ahead_ = false;  // the reads ahead have ended: any other is made now
    }
    return read;
}

void ChunkReader::finish()
{
    while (asked_count_ > 0) {
        wait_for_oldest();
    }
    if (failed()) {
        set_thread_error(error_);
    }
}

// Reads a chunk into `buffer` now, and starts reading ahead behind the
// thread when this one was full.
ChunkRead ChunkReader::read_now(ByteBuffer& buffer)
{
    const ChunkRead read = read_into(buffer.data());
    if (may_read_ahead_ && more_may_follow(read, size_)) {
        start_reading_ahead(buffer);
    }
    return read;
}

// Asks the I/O thread for the next ahead_count_ chunks, each in a buffer like
// `buffer`. Without a thread, every chunk is read when it is needed.
void ChunkReader::start_reading_ahead(const ByteBuffer& buffer)
{
    may_read_ahead_ = false;  // once: from now on, each chunk taken asks for another
    for (std::size_t read = 0; read < ahead_count_; ++read) {
        ahead_[read].make_size(buffer.size());
        ask_for_read();
        if (asked_count_ == 0) {
            return;  // no thread
        }
    }
    reading_ahead_ = true;
}

// Asks for the next chunk to be read ahead, behind the thread. The oldest
// read asked for is done by then (the chunk it read has been taken), unless
// it is still marking itself so.
void ChunkReader::ask_for_read()
{
    if (asked_count_ == ahead_count_) {
        wait_for_oldest();
    }
    const std::uint64_t task = io_.post(read_ahead, this);
    if (task != 0) {
        asked_[(oldest_ + asked_count_) % ahead_count_] = task;
        ++asked_count_;
    }
}

// Waits for the oldest read asked for, or runs it here if the thread has
// not begun it.
void ChunkReader::wait_for_oldest()
{
    io_.wait_for(asked_[oldest_]);
    oldest_ = (oldest_ + 1) % ahead_count_;
    --asked_count_;
}

// Reads the next chunk ahead, on whichever thread runs it: the reads are
// numbered in the order they begin, which is the order of their bytes.
void ChunkReader::read_ahead(void* reader)
{
    auto* self = static_cast<ChunkReader*>(reader);
    const std::lock_guard<std::mutex> lock(self->reading_);
    if (self->reads_ended_) {
        return;
    }
    const std::uint64_t number = self->reads_begun_++;
    const ChunkRead read = self->read_into(self->ahead_[number % self->ahead_count_].data());
    self->ahead_reads_[number % self->ahead_count_] = read;
    self->reads_ended_ = !more_may_follow(read, self->size_);
    self->ready_.store(number + 1, std::memory_order_release);
}

// Reads a chunk into the buffer, on whichever thread calls, and keeps the
// reason when the read fails, taken at once on that thread.
ChunkRead ChunkReader::read_into(char* buffer)
{
    char* const bytes = buffer + at_;
    set_thread_error(0);  // a failure without a reason must not take an older one
    const std::size_t got = read_some_(stream_, bytes, size_);
    if (got < size_ && std::ferror(stream_) != 0) {
        error_ = thread_error();
        failed_.store(true, std::memory_order_release);
    }
    const void* ctrl_z = got > 0 ? std::memchr(bytes, CTRL_Z, got) : nullptr;
    const std::size_t kept =
        ctrl_z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - bytes) : got;
    return {got, kept};
}
