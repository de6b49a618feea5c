// A buffer of bytes that are not set to zero when it is made: the
// conversion writes every byte it sends on, and an untouched part of a large
// buffer then costs nothing.
#pragma once

#include <cstddef>
#include <memory>

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size) : bytes_(new char[size]), size_(size) {}

    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }

    // Makes it `size` bytes large, with whatever bytes it held lost.
    void make_size(std::size_t size)
    {
        if (size != size_) {
            *this = ByteBuffer(size);
        }
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};
