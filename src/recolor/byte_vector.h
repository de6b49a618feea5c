// Sixteen bytes compared at once, where the processor can: the compiler
// makes each operation on a ByteVector one instruction there. Shared by the
// conversion's and the collapse's scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::size_t VECTOR = 16;
using ByteVector = char __attribute__((vector_size(VECTOR)));

// A bit for each marked byte (all ones) of `marks`, the lowest for the
// first byte. Without the processor's instruction for it, the bits are
// gathered with a multiplication (the processors built for are
// little-endian). Taken by reference: a vector passed by value changes the
// calling convention where the processor has no vector registers.
inline unsigned marked_bits(const ByteVector& marks)
{
#if defined(__SSE2__)
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(marks));
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, VECTOR);
    constexpr std::uint64_t LOW_BITS = 0x0101010101010101;
    constexpr std::uint64_t GATHER = 0x0102040810204080;
    const auto low = static_cast<unsigned>(((halves[0] & LOW_BITS) * GATHER) >> 56);
    const auto high = static_cast<unsigned>(((halves[1] & LOW_BITS) * GATHER) >> 56);
    return low | high << 8;
#endif
}
