// The path helpers of each system against one table of names, so that the
// two systems can be read side by side: what each takes as the folder of a
// name, its last step, and where the name lands in another folder.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// What one system makes of a path.
struct Parts {
    std::string folder;  // folder_of
    std::string name;    // file_name_of
    std::string moved;   // path_in_folder("out", path)
};

struct PathCase {
    const char* label;
    std::string path;
    Parts linux_parts;
    Parts windows_parts;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.label; }

class PathNames : public testing::TestWithParam<PathCase> {};

TEST_P(PathNames, SplitAsTheSystemReadsThem)
{
    const PathCase& c = GetParam();
    const Parts& expected = ON_WINDOWS ? c.windows_parts : c.linux_parts;
    EXPECT_EQ(folder_of(c.path), expected.folder) << c.path;
    EXPECT_EQ(file_name_of(c.path), expected.name) << c.path;
    EXPECT_EQ(path_in_folder("out", c.path), expected.moved) << c.path;
}

// On Linux a backslash and a colon are ordinary characters of a name.
INSTANTIATE_TEST_SUITE_P(
    Table, PathNames,
    testing::Values(
        PathCase{"bare", "x", {".", "x", "out/x"}, {".", "x", "out\\x"}},
        PathCase{"dot_slash", "./x", {".", "x", "out/x"}, {".", "x", "out\\x"}},
        PathCase{"in_a_folder", "sub/x", {"sub", "x", "out/x"}, {"sub", "x", "out\\x"}},
        PathCase{"doubled_separator", "sub//x", {"sub", "x", "out/x"}, {"sub", "x", "out\\x"}},
        PathCase{"in_the_root", "/x", {"/", "x", "out/x"}, {"/", "x", "out\\x"}},
        PathCase{"root_alone", "/", {"/", "", "out/"}, {"/", "", "out\\"}},
        PathCase{"drive_relative", "C:x", {".", "C:x", "out/C:x"}, {"C:", "x", "out\\x"}},
        PathCase{"drive_root", "C:\\x", {".", "C:\\x", "out/C:\\x"}, {"C:\\", "x", "out\\x"}},
        PathCase{"drive_root_forward_slash", "C:/x", {"C:", "x", "out/x"}, {"C:/", "x", "out\\x"}},
        PathCase{"drive_folder", "C:\\logs\\x", {".", "C:\\logs\\x", "out/C:\\logs\\x"},
                 {"C:\\logs", "x", "out\\x"}},
        PathCase{"server_share", "\\\\server\\share\\x", {".", "\\\\server\\share\\x", "out/\\\\server\\share\\x"},
                 {"\\\\server\\share\\", "x", "out\\x"}},
        PathCase{"dot_dot", "..", {".", "..", "out/.."}, {".", "..", "out\\.."}},
        PathCase{"trailing_separator", "sub/x/", {"sub", "x", "out/x"}, {"sub", "x", "out\\x"}},
        PathCase{"trailing_backslash", "sub\\x\\", {".", "sub\\x\\", "out/sub\\x\\"}, {"sub", "x", "out\\x"}},
        PathCase{"root_with_trailing_separators", "/x//", {"/", "x", "out/x"}, {"/", "x", "out\\x"}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string{info.param.label}; });

// A name joins a folder that already ends in a separator without another
// one; on Windows "C:" is the drive's current folder, which a name joins
// directly.
TEST(PathInFolder, JoinsWithOneSeparator)
{
    const std::string separator = ON_WINDOWS ? "\\" : "/";
    EXPECT_EQ(path_in_folder("out/", "sub/x"), "out/x");
    EXPECT_EQ(path_in_folder("/", "sub/x"), "/x");
    EXPECT_EQ(path_in_folder("a/b", "x"), "a/b" + separator + "x");
    EXPECT_EQ(path_in_folder("C:", "x"), ON_WINDOWS ? "C:x" : "C:/x");
}

}  // namespace
