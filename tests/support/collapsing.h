// The collapse of converted lines as the tests run it: fed in pieces of a
// given size, then finished, so that the lines the window holds come out.
#pragma once

#include "recolor/collapse.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace test_collapse {

// The collapse of converted lines, fed in pieces of `piece` bytes (0: whole).
inline std::string collapse(const std::string& converted, std::size_t piece = 0,
                            CollapseCounts* counts = nullptr)
{
    Collapser collapser;
    std::string out;
    const std::size_t step = piece == 0 ? converted.size() : piece;
    for (std::size_t at = 0; at < converted.size(); at += step) {
        collapser.feed(std::string_view(converted).substr(at, step), out);
    }
    collapser.finish(out);
    if (counts != nullptr) {
        *counts = collapser.counts();
    }
    return out;
}

}  // namespace test_collapse
