// Splitting a path into its folder and its last step. Each system's path
// helpers call this with where the path's root ends and which characters
// separate steps there, so that both systems split alike.
#pragma once

#include <cstddef>
#include <string>

struct PathSteps {
    std::string folder;  // "." when the path names no folder
    std::string name;    // empty for a root
};

// `root` is the length of the path's root ("/", "C:\", "C:",
// "\\server\share\"), 0 for a relative path; the root is never split.
template <typename IsSeparator>
PathSteps split_path(const std::string& path, std::size_t root, IsSeparator is_separator)
{
    std::size_t end = path.size();
    while (end > root && is_separator(path[end - 1])) {
        --end;  // trailing separators belong to no step
    }
    std::size_t start = end;
    while (start > root && !is_separator(path[start - 1])) {
        --start;
    }
    std::size_t folder_end = start;
    while (folder_end > root && is_separator(path[folder_end - 1])) {
        --folder_end;
    }
    std::string name = path.substr(start, end - start);
    if (folder_end > root) {
        return {path.substr(0, folder_end), name};
    }
    return {root > 0 ? path.substr(0, root) : std::string{"."}, name};
}
