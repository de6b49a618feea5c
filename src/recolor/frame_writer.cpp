#include "frame_writer.h"

#include "thread_error.h"

#include <utility>

void FrameWriter::hand_over(ByteBuffer& frame, std::size_t size)
{
    io_.wait_for(in_hand_);
    if (failed()) {
        return;  // nothing goes out behind a failed write
    }
    spare_.make_size(frame.size());
    std::swap(frame, spare_);
    spare_size_ = size;
    in_hand_ = io_.post(write_spare, this);
    if (in_hand_ == 0) {
        write(spare_.data(), spare_size_);
    }
}

void FrameWriter::write_now(std::string_view bytes)
{
    io_.wait_for(in_hand_);
    if (!failed() && !bytes.empty()) {
        write(bytes.data(), bytes.size());
    }
}

void FrameWriter::flush_now()
{
    io_.wait_for(in_hand_);
    if (!failed() && std::fflush(stream_) != 0) {
        note_failure();
    }
}

bool FrameWriter::finish()
{
    io_.wait_for(in_hand_);
    if (failed()) {
        set_thread_error(error_);
    }
    return failed();
}

void FrameWriter::write_spare(void* writer)
{
    auto* self = static_cast<FrameWriter*>(writer);
    self->write(self->spare_.data(), self->spare_size_);
}

// Writes on whichever thread calls, one at a time. The thread's reason is
// cleared first: a write the system takes only part of, without a reason,
// must not be reported with whatever an earlier call left behind.
void FrameWriter::write(const char* bytes, std::size_t size)
{
    set_thread_error(0);
    if (std::fwrite(bytes, 1, size, stream_) != size) {
        note_failure();
    }
}

// Keeps the reason for a failure, taken at once on the thread that saw it.
// Nothing is written after a failure, so it is the first.
void FrameWriter::note_failure()
{
    error_ = thread_error();
    failed_.store(true, std::memory_order_release);
}
