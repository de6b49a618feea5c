// The hidden named temporary file used where unnamed ones are refused: an
// interruption removes it before the program ends with the signal.
#include "named_temp.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> folder_listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A child that creates the file, writes into it, says so on `ready` and
// waits to be signalled. `ignored` is a signal it ignores beforehand, or 0.
pid_t start_writer(const std::string& destination, int ignored, int ready)
{
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    if (ignored != 0) {
        std::signal(ignored, SIG_IGN);
    }
    TempFile temp = create_named_temp_beside(destination.c_str());
    const bool made = temp.stream != nullptr && std::fputs("half a log", temp.stream) >= 0 &&
                      std::fflush(temp.stream) == 0;
    const char answer = made ? 'y' : 'n';
    if (write(ready, &answer, 1) != 1 || !made) {
        _exit(2);
    }
    for (;;) {
        pause();
    }
}

struct Interruption {
    const char* name;
    int ignored;   // a signal the program ignores, sent first, or 0
    int signal;    // the signal that ends it
};

void PrintTo(const Interruption& c, std::ostream* out) { *out << c.name; }

class NamedTempInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(NamedTempInterrupted, LeavesTheFolderEmptyAndEndsWithTheSignal)
{
    const Interruption& c = GetParam();
    const std::string folder = test_files::scratch_folder();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = start_writer(folder + "/dest.txt", c.ignored, ready[1]);
    ASSERT_GT(child, 0);
    close(ready[1]);
    char answer = 'n';
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');
    ASSERT_EQ(folder_listing(folder).size(), 1u);
    EXPECT_EQ(folder_listing(folder)[0].rfind(".albinate-", 0), 0u);

    if (c.ignored != 0) {
        kill(child, c.ignored);
    }
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(folder_listing(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, NamedTempInterrupted,
                         testing::Values(Interruption{"sigint", 0, SIGINT},
                                         Interruption{"sigterm", 0, SIGTERM},
                                         Interruption{"sighup", 0, SIGHUP},
                                         Interruption{"ignored_sighup_then_sigterm", SIGHUP, SIGTERM}),
                         [](const testing::TestParamInfo<Interruption>& info) {
                             return std::string{info.param.name};
                         });

// Finished, the file takes the destination's name, with the mode a new file
// gets or the mode of the file it replaces.
TEST(NamedTemp, TakesTheDestinationsNameAndMode)
{
    const std::string folder = test_files::scratch_folder();
    const std::string fresh = folder + "/fresh.txt";
    const std::string existing = folder + "/existing.txt";
    test_files::write(existing, "old");
    ASSERT_EQ(chmod(existing.c_str(), 0604), 0);
    const mode_t previous_mask = umask(027);
    for (const std::string& destination : {fresh, existing}) {
        TempFile temp = create_named_temp_beside(destination.c_str());
        ASSERT_NE(temp.stream, nullptr) << destination;
        std::fputs("new", temp.stream);
        EXPECT_TRUE(commit_temp(temp, destination.c_str())) << destination;
        EXPECT_EQ(test_files::read(destination), "new");
    }
    umask(previous_mask);
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(existing.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(folder_listing(folder).size(), 2u);
}

TEST(NamedTemp, DiscardedLeavesNothing)
{
    const std::string folder = test_files::scratch_folder();
    TempFile temp = create_named_temp_beside((folder + "/dest.txt").c_str());
    ASSERT_NE(temp.stream, nullptr);
    discard_temp(temp);
    EXPECT_TRUE(folder_listing(folder).empty());
}

}  // namespace
