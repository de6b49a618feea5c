// The Windows file layer on real files: how streams are shared, which
// destinations are streams, how a file is known whatever its name, and how
// the converted log takes the destination's place.
#include "platform/platform.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string CONTENT = "line\r\nlone\r cr, lf\n, ctrl-z \x1a, end";

// A file opened by the file layer, and the path it was opened at.
struct Opened {
    std::FILE* stream;
    std::string path;
};

std::string slashes_to_backslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string backslashes_to_slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string folder_of(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/"));
}

// Another program's open of the file, as CreateFileA reports it.
bool other_open_succeeds(const std::string& path, DWORD access, DWORD share)
{
    const HANDLE handle =
        CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

std::string read_stream(std::FILE* stream)
{
    std::string bytes;
    char buffer[256];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}

// Every way the file layer opens a file.
struct Opener {
    const char* name;
    std::function<Opened(const std::string& folder)> open;
};

void PrintTo(const Opener& opener, std::ostream* out) { *out << opener.name; }

const Opener OPENERS[] = {
    {"source",
     [](const std::string& folder) {
         const std::string path = folder + "\\source.log";
         test_files::write(path, CONTENT);
         return Opened{open_source(path.c_str()), path};
     }},
    {"stream_destination",
     [](const std::string& folder) {
         const std::string path = folder + "\\stream.log";
         return Opened{open_stream_destination(path.c_str()), path};
     }},
};

class SharedOpen : public testing::TestWithParam<Opener> {};

// The log may still be growing while it is converted, and anyone may look at
// the converted copy while it is written.
TEST_P(SharedOpen, OthersMayReadAndWriteMeanwhile)
{
    const Opened opened = GetParam().open(test_files::scratch_folder());
    ASSERT_NE(opened.stream, nullptr);
    EXPECT_TRUE(other_open_succeeds(opened.path, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_FALSE(other_open_succeeds(opened.path, GENERIC_READ, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    std::fclose(opened.stream);
}

INSTANTIATE_TEST_SUITE_P(Openers, SharedOpen, testing::ValuesIn(OPENERS),
                         [](const testing::TestParamInfo<Opener>& info) {
                             return std::string{info.param.name};
                         });

TEST(BinaryStreams, SourceReadsEveryByte)
{
    const std::string path = test_files::scratch_folder() + "\\source.log";
    test_files::write(path, CONTENT);
    std::FILE* source = open_source(path.c_str());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(read_stream(source), CONTENT);
    std::fclose(source);
}

TEST(BinaryStreams, DestinationsWriteEveryByte)
{
    const Opened opened = OPENERS[1].open(test_files::scratch_folder());
    ASSERT_NE(opened.stream, nullptr);
    std::fwrite(CONTENT.data(), 1, CONTENT.size(), opened.stream);
    std::fclose(opened.stream);
    EXPECT_EQ(test_files::read(opened.path), CONTENT);
}

// A named pipe with one instance, read by this test.
struct PipeServer {
    std::string name = "\\\\.\\pipe\\albinate-test-" + std::to_string(GetCurrentProcessId());
    HANDLE handle = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr);
    ~PipeServer() { CloseHandle(handle); }

    std::string read_all()
    {
        std::string bytes;
        char buffer[256];
        DWORD count = 0;
        while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0) {
            bytes.append(buffer, count);
        }
        return bytes;
    }
};

TEST(StreamDestination, DevicesAndPipesAreStreamsFilesAndFoldersAreNot)
{
    const std::string folder = test_files::scratch_folder();
    test_files::write(folder + "\\file.log", "x");
    PipeServer pipe;
    ASSERT_NE(pipe.handle, INVALID_HANDLE_VALUE);
    const struct {
        std::string path;
        bool stream;
    } cases[] = {
        {folder + "\\file.log", false}, {folder + "\\missing.log", false}, {folder, false},
        {"NUL", true},                  {pipe.name, true},
        {backslashes_to_slashes(pipe.name), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_stream_destination(c.path.c_str()), c.stream) << c.path;
    }
}

// A log must be a file on disk; what else the name gives is told by its own
// reason. Wildcards are names the C runtime found no file for; the
// "\\?\" prefix holds a ? that is none.
TEST(RegularFile, SaysWhyANameIsNotOne)
{
    const std::string folder = test_files::scratch_folder();
    test_files::write(folder + "\\file.log", "x");
    const struct {
        std::string path;
        bool regular;
        SystemError reason;
    } cases[] = {
        {folder + "\\file.log", true, 0},
        {"\\\\?\\" + folder + "\\file.log", true, 0},
        {folder, false, IS_A_FOLDER},
        {folder + "\\", false, IS_A_FOLDER},
        {folder + "\\nada*.log", false, NO_MATCHING_FILE},
        {folder + "\\fil?.log", false, NO_MATCHING_FILE},
        {folder + "\\missing.log", false, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(is_regular_file(c.path.c_str()), c.regular) << c.path;
        if (!c.regular) {
            EXPECT_EQ(last_system_error(), c.reason) << c.path;
        }
    }
}

// Asking whether a pipe is a stream must not use up its one instance: the
// converted log goes through it afterwards.
TEST(StreamDestination, PipeStillTakesTheLogAfterTheQuestion)
{
    PipeServer pipe;
    ASSERT_NE(pipe.handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(is_stream_destination(pipe.name.c_str()));
    std::FILE* out = open_stream_destination(pipe.name.c_str());
    ASSERT_NE(out, nullptr) << "error " << GetLastError();
    std::fwrite(CONTENT.data(), 1, CONTENT.size(), out);
    std::fclose(out);
    EXPECT_EQ(pipe.read_all(), CONTENT);
}

// The second name under which a file is opened, made from the first.
struct Spelling {
    const char* name;
    std::function<std::string(const std::string& path)> make;
    bool same;
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.name; }

class SameFile : public testing::TestWithParam<Spelling> {};

TEST_P(SameFile, KnowsTheFileByItsIdentity)
{
    const std::string path = test_files::scratch_folder() + "\\Converted Log.txt";
    test_files::write(path, CONTENT);
    const std::string other = GetParam().make(path);
    ASSERT_FALSE(other.empty());
    std::FILE* a = open_source(path.c_str());
    std::FILE* b = open_source(other.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << other;
    EXPECT_EQ(same_file(a, b), GetParam().same) << other;
    EXPECT_EQ(same_file(b, a), GetParam().same) << other;
    std::fclose(b);
    std::fclose(a);
}

std::string upper_case(std::string path)
{
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
        return static_cast<char>(std::toupper(c));
    });
    return path;
}

std::string short_name(const std::string& path)
{
    char buffer[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string{} : std::string{buffer, length};
}

std::string hard_link(const std::string& path)
{
    const std::string link = folder_of(path) + "\\link.txt";
    return CreateHardLinkA(link.c_str(), path.c_str(), nullptr) != 0 ? link : std::string{};
}

std::string copy(const std::string& path)
{
    const std::string other = folder_of(path) + "\\copy.txt";
    test_files::write(other, test_files::read(path));
    return other;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SameFile,
    testing::Values(Spelling{"same_path", [](const std::string& p) { return p; }, true},
                    Spelling{"upper_case", upper_case, true},
                    Spelling{"forward_slashes", backslashes_to_slashes, true},
                    Spelling{"short_name", short_name, true},
                    Spelling{"hard_link", hard_link, true},
                    Spelling{"copy_with_the_same_bytes", copy, false}),
    [](const testing::TestParamInfo<Spelling>& info) { return std::string{info.param.name}; });

TEST(SameFileWithoutIdentity, ADeviceIsNotTheFile)
{
    const std::string path = test_files::scratch_folder() + "\\source.log";
    test_files::write(path, CONTENT);
    std::FILE* file = open_source(path.c_str());
    std::FILE* device = open_stream_destination("NUL");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(same_file(file, device));
    std::fclose(device);
    std::fclose(file);
}

// The temporary file goes where the destination is, so that taking the
// destination's name is a rename on the same volume.
TEST(TempBeside, IsCreatedInTheDestinationFolder)
{
    const std::string folder = test_files::scratch_folder();
    for (const std::string& destination :
         {folder + "\\dest.log", backslashes_to_slashes(folder) + "/dest.log"}) {
        TempFile temp = create_temp_beside(destination.c_str());
        ASSERT_NE(temp.stream, nullptr) << destination;
        EXPECT_EQ(slashes_to_backslashes(folder_of(temp.path)), folder) << destination;
        EXPECT_FALSE(test_files::exists(destination)) << destination;
        discard_temp(temp);
        EXPECT_FALSE(test_files::exists(temp.path)) << destination;
    }
}

// Closing the file without giving it the destination's name removes it, as
// the end of a killed program closes it.
TEST(TempBeside, VanishesWhenClosedUnfinished)
{
    const std::string destination = test_files::scratch_folder() + "\\dest.log";
    TempFile temp = create_temp_beside(destination.c_str());
    ASSERT_NE(temp.stream, nullptr);
    std::fwrite(CONTENT.data(), 1, CONTENT.size(), temp.stream);
    std::fclose(temp.stream);
    EXPECT_FALSE(test_files::exists(temp.path));
    EXPECT_FALSE(test_files::exists(destination));
}

// A bare file name means the current folder.
TEST(TempBeside, BareNameUsesTheCurrentFolder)
{
    const std::string folder = test_files::scratch_folder();
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_NE(SetCurrentDirectoryA(folder.c_str()), 0);
    TempFile temp = create_temp_beside("dest.log");
    SetCurrentDirectoryA(previous);
    ASSERT_NE(temp.stream, nullptr);
    const std::string name = temp.path.substr(temp.path.find_last_of("\\/") + 1);
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\" + name).c_str(), &entry);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << name << " is not in " << folder;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
    std::fclose(temp.stream);
}

// A destination in a drive's root, such as C:\\x.txt, gets its temporary file
// in that root, not in the drive's current folder, which is a scratch folder
// on the same drive here so that the two cannot be mistaken for each other.
struct DriveCase {
    const char* name;
    const char* after_drive;  // what follows "C:" in the destination
};

void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.name; }

class TempBesideOnADrive : public testing::TestWithParam<DriveCase> {};

TEST_P(TempBesideOnADrive, GoesWhereTheDestinationIs)
{
    const std::string folder = test_files::scratch_folder();
    ASSERT_EQ(folder[1], ':') << folder;
    const std::string drive = folder.substr(0, 2);
    const std::string name = "albinate-root-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string destination = drive + GetParam().after_drive + name;
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_NE(SetCurrentDirectoryA(folder.c_str()), 0);
    TempFile temp = create_temp_beside(destination.c_str());
    SetCurrentDirectoryA(previous);
    if (temp.stream == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
        GTEST_SKIP() << "this user may not write in " << drive << "\\";
    }
    ASSERT_NE(temp.stream, nullptr) << destination;
    char full[MAX_PATH];
    ASSERT_NE(GetFullPathNameA(temp.path.c_str(), MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(slashes_to_backslashes(folder_of(full)), drive) << full;
    discard_temp(temp);
    EXPECT_FALSE(test_files::exists(full)) << full;
}

INSTANTIATE_TEST_SUITE_P(Destinations, TempBesideOnADrive,
                         testing::Values(DriveCase{"drive_root", "\\"},
                                         DriveCase{"drive_root_forward_slash", "/"}),
                         [](const testing::TestParamInfo<DriveCase>& info) {
                             return std::string{info.param.name};
                         });

TEST(TempBeside, FailsForAMissingFolderAndSaysWhy)
{
    const std::string destination = test_files::scratch_folder() + "\\missing\\dest.log";
    SetLastError(0);
    EXPECT_EQ(create_temp_beside(destination.c_str()).stream, nullptr);
    EXPECT_NE(last_system_error(), 0u);
    EXPECT_FALSE(describe_system_error(last_system_error()).empty());
}

// A read-only file is not replaced behind its owner's back.
TEST(TempBeside, RefusesAReadOnlyDestination)
{
    const std::string folder = test_files::scratch_folder();
    const std::string destination = folder + "\\dest.log";
    test_files::write(destination, "old");
    ASSERT_NE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(create_temp_beside(destination.c_str()).stream, nullptr);
    EXPECT_EQ(last_system_error(), static_cast<SystemError>(ERROR_ACCESS_DENIED));
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\*.tmp").c_str(), &entry);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << entry.cFileName;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test_files::read(destination), "old");
}

// The names of this program's temporary files, albXXXX.tmp, in `folder`.
std::vector<std::string> temp_files_in(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\alb*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.emplace_back(entry.cFileName);
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
    return names;
}

// A temporary file beside `destination` holding `bytes`, still open.
TempFile written_temp(const std::string& destination, const std::string& bytes)
{
    TempFile temp = create_temp_beside(destination.c_str());
    if (temp.stream != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), temp.stream);
    }
    return temp;
}

TEST(Commit, TakesTheNameOfAnExistingDestination)
{
    const std::string destination = test_files::scratch_folder() + "\\dest.log";
    test_files::write(destination, "old content");
    TempFile temp = written_temp(destination, "new");
    ASSERT_NE(temp.stream, nullptr);
    EXPECT_TRUE(commit_temp(temp, destination.c_str()));
    EXPECT_EQ(test_files::read(destination), "new");
    EXPECT_FALSE(test_files::exists(temp.path));
}

TEST(Commit, TakesANewName)
{
    const std::string destination = test_files::scratch_folder() + "\\dest.log";
    TempFile temp = written_temp(destination, "new");
    ASSERT_NE(temp.stream, nullptr);
    EXPECT_TRUE(commit_temp(temp, destination.c_str()));
    EXPECT_EQ(test_files::read(destination), "new");
    EXPECT_FALSE(test_files::exists(temp.path));
}

TEST(Commit, KeepsTheDestinationsAttributes)
{
    const std::string destination = test_files::scratch_folder() + "\\dest.log";
    test_files::write(destination, "old");
    ASSERT_NE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
    TempFile temp = written_temp(destination, "new");
    ASSERT_NE(temp.stream, nullptr);
    EXPECT_TRUE(commit_temp(temp, destination.c_str()));
    EXPECT_EQ(test_files::read(destination), "new");
    const DWORD attributes = GetFileAttributesA(destination.c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << std::hex << attributes;
}

// The flow with the source as its own destination: the source is closed
// before the converted copy takes its name.
TEST(Commit, ReplacesTheSourceOnceItIsClosed)
{
    const std::string path = test_files::scratch_folder() + "\\log.txt";
    test_files::write(path, "a\r\nb");
    std::FILE* source = open_source(path.c_str());
    ASSERT_NE(source, nullptr);
    TempFile temp = written_temp(path, read_stream(source) + "!");
    ASSERT_NE(temp.stream, nullptr);
    std::fclose(source);
    EXPECT_TRUE(commit_temp(temp, path.c_str()));
    EXPECT_EQ(test_files::read(path), "a\r\nb!");
}

// A destination that another program holds open, without letting it be
// deleted, keeps its bytes; the temporary file stays for the caller to
// discard.
TEST(Commit, FailsWhileTheDestinationIsHeld)
{
    const std::string destination = test_files::scratch_folder() + "\\dest.log";
    test_files::write(destination, "old");
    TempFile temp = written_temp(destination, "new");
    ASSERT_NE(temp.stream, nullptr);
    const HANDLE holder = CreateFileA(destination.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(commit_temp(temp, destination.c_str()));
    CloseHandle(holder);
    EXPECT_EQ(test_files::read(destination), "old");
    EXPECT_EQ(test_files::read(temp.path), "new");
    discard_temp(temp);
    EXPECT_FALSE(test_files::exists(temp.path));
    EXPECT_EQ(temp_files_in(folder_of(destination)), std::vector<std::string>{});
}

// The system's words for a failure go into a message box as a paragraph of
// their own: no line end or trailing space of FormatMessageA's is kept.
TEST(SystemError, IsDescribedWithoutTheLineEnd)
{
    EXPECT_EQ(describe_system_error(0), "");
    for (const DWORD error : {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_PATH_NOT_FOUND}) {
        const std::string words = describe_system_error(error);
        ASSERT_FALSE(words.empty()) << error;
        EXPECT_NE(words.back(), '\n') << error;
        EXPECT_NE(words.back(), '\r') << error;
        EXPECT_NE(words.back(), ' ') << error;
    }
}

// A reader that went away is told by the error of the write that found it
// gone: a pipe closed before or while it is written (ERROR_NO_DATA, which
// Wine's pipes never give), or one not connected. Any other failure is a
// failure to report.
TEST(ReaderGone, IsToldOnlyByThePipesOwnErrors)
{
    const std::vector<SystemError> gone{ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED};
    const std::vector<SystemError> other{0, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_HANDLE_EOF};
    for (const SystemError error : gone) {
        EXPECT_TRUE(is_reader_gone(error)) << error;
    }
    for (const SystemError error : other) {
        EXPECT_FALSE(is_reader_gone(error)) << error;
    }
}

// A number the system has no words for is shown as it is, so that a
// failure never comes without a reason. The system never describes one of
// a program's own numbers; Wine has no words for 336 ("not supported on a
// directory"), where Windows has.
TEST(SystemError, WithoutWordsIsItsNumber)
{
    EXPECT_EQ(describe_system_error(0x2000abcd), "error 536914893");
    EXPECT_FALSE(describe_system_error(336).empty());
}

}  // namespace
