// The output frames written behind the conversion: when such a write fails
// on the I/O thread, the system's reason for it is the one the caller is
// left with, never whatever the caller's own thread saw last.
#include "recolor/frame_writer.h"
#include "recolor/thread_error.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr std::size_t FRAME = 4096;

// A stream every write to fails: a file open for reading only.
std::FILE* unwritable_stream()
{
    const std::string path = test_files::scratch_folder() + "/read-only.txt";
    test_files::write(path, "old");
    return std::fopen(path.c_str(), "rb");
}

// The reason a failed write of a frame gives on the calling thread (the
// size matters: a C runtime may refuse a small write before it asks the
// system, and a large one only when the system refuses it).
std::uint64_t reason_of_a_failed_write()
{
    std::FILE* stream = unwritable_stream();
    ByteBuffer frame(FRAME);
    set_thread_error(0);
    EXPECT_EQ(std::fwrite(frame.data(), 1, FRAME, stream), 0u);
    const std::uint64_t reason = thread_error();
    std::fclose(stream);
    return reason;
}

TEST(FrameWriter, AWriteThatFailedOnTheThreadKeepsItsReason)
{
    const std::uint64_t expected = reason_of_a_failed_write();
    std::FILE* stream = unwritable_stream();
    ASSERT_NE(stream, nullptr);
    {
        IoThread io;
        FrameWriter writer{stream, io};
        ByteBuffer frame(FRAME);
        writer.hand_over(frame, FRAME);
        // Left alone, the thread makes the write: the caller never waits for it
        // until it has failed, so never takes it back to make it itself.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!writer.failed() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(writer.failed());
        const std::uint64_t other = expected + 1;  // what the caller saw last
        set_thread_error(other);
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(thread_error(), expected);
    }
    std::fclose(stream);
}

}  // namespace
