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
    if (ahead_ == 0) {  // nothing read ahead: read here and now
        std::memmove(buffer.data() + begin, buffer.data() + from, carried);
        return read_now(buffer);
    }
    io_.wait_for(ahead_);
    ahead_ = 0;
    const ChunkRead read = ahead_read_;
    std::memcpy(spare_.data() + begin, buffer.data() + from, carried);
    std::swap(buffer, spare_);
    if (more_may_follow(read, size_)) {
        read_ahead(buffer);
    }
    return read;
}

void ChunkReader::finish()
{
    io_.wait_for(ahead_);
    ahead_ = 0;
    if (failed()) {
        set_thread_error(error_);
    }
}

// Reads a chunk into `buffer` now, and starts reading the next one behind
// the thread when this one was full.
ChunkRead ChunkReader::read_now(ByteBuffer& buffer)
{
    const ChunkRead read = read_into(buffer.data());
    if (may_read_ahead_ && more_may_follow(read, size_)) {
        read_ahead(buffer);
    }
    return read;
}

// Asks the I/O thread for the chunk after the one `buffer` holds, read into
// the spare buffer.
void ChunkReader::read_ahead(ByteBuffer& buffer)
{
    spare_.make_size(buffer.size());
    ahead_ = io_.post(read_spare, this);
    if (ahead_ == 0) {  // no thread: every chunk is read when it is needed
        may_read_ahead_ = false;
    }
}

void ChunkReader::read_spare(void* reader)
{
    auto* self = static_cast<ChunkReader*>(reader);
    self->ahead_read_ = self->read_into(self->spare_.data());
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
