// The dialog flow against scripted dialogs and real files.
#include "interactive/interactive.h"
#include "support/fake_dialogs.h"
#include "support/files.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fake_dialogs::DialogCall;
using std::nullopt;

// The ANSI reset sequence, which the conversion looks for in the source.
const std::string R = "\x1b[0m";
const std::string W = "\x1b[37m";
// A two-line source with a reset inside its first line, one CR LF ending and one bare LF ending.
const std::string SOURCE_BYTES = "uno" + R + "dos\r\ntres\n";
// The expected output of converting SOURCE_BYTES: each line starts with W, W follows each reset,
// both line endings become CR LF, and one more W plus CR LF is appended at the end.
const std::string CONVERTED = W + "uno" + R + W + "dos\r\n" + W + "tres\r\n" + W + "\r\n";
// The dialog filter list is pairs of a display name and a pattern, each ending in NUL.
constexpr char FILTER_LIST[] = "Archivos de texto\0*.txt;\0Todos los archivos\0*.*\0";
// Taking sizeof keeps the literal's own terminating NUL, so the string ends with two NULs, the
// form the dialogs require; the filter check compares this full length.
const std::string FILTER{FILTER_LIST, sizeof FILTER_LIST};  // with the closing NUL
const std::string DONE = "Ale, ya puedes ir a subir el log";
const std::string FAILED = "No se pudo guardar el log convertido";

std::vector<std::string> folder_listing(const std::string& folder)
{
    std::vector<std::string> names;
    // Directory order is unspecified, so the names are sorted below and tests compare against
    // sorted lists.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Flow : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears the trace recorder before each test, so no trace from another test carries over.
        trace_recorder::reset(false);
        folder = test_files::scratch_folder();
        source = folder + "/monday.txt";
        // The name the save dialog is expected to propose: the source's stem followed by "
        // (albinated).txt".
        proposal = folder + "/monday (albinated).txt";
        test_files::write(source, SOURCE_BYTES);
    }

    std::string folder;
    std::string source;
    std::string proposal;
};

void expect_record(const DialogCall& call, const char* title, DWORD flags)
{
    const OPENFILENAMEA& r = call.fields;
    EXPECT_EQ(r.lStructSize, OPENFILENAME_SIZE_VERSION_400A);
    EXPECT_EQ(call.filter, FILTER);
    EXPECT_EQ(r.nFilterIndex, 1u);
    EXPECT_NE(r.lpstrFile, nullptr);
    EXPECT_EQ(r.nMaxFile, PATH_CAPACITY);
    EXPECT_STREQ(r.lpstrTitle, title);
    EXPECT_EQ(r.Flags, flags);
    // Everything else is zero.
    OPENFILENAMEA expected{};
    expected.lStructSize = r.lStructSize;
    expected.lpstrFilter = r.lpstrFilter;
    expected.nFilterIndex = r.nFilterIndex;
    expected.lpstrFile = r.lpstrFile;
    expected.nMaxFile = r.nMaxFile;
    expected.lpstrTitle = r.lpstrTitle;
    expected.Flags = r.Flags;
    // Value-initialising expected zeroes padding too, so this byte comparison fails if the record
    // sets any field or byte other than the seven copied from it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&expected);
    EXPECT_EQ(call.record, std::vector<unsigned char>(bytes, bytes + OPENFILENAME_SIZE_VERSION_400A));
}

TEST_F(Flow, ConvertsWithTheProposedNameAndSaysSoOnceEverythingIsClosed)
{
    fake_dialogs::script({source, proposal});
    EXPECT_EQ(run_dialog_flow(), 0);

    EXPECT_EQ(fake_dialogs::common_controls_calls(), 1);
    const auto& calls = fake_dialogs::dialogs();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, "open");
    expect_record(calls[0], "Selecciona el log a convertir", 0x1800);
    // The open dialog must receive a buffer that is all NUL, with no preset name.
    EXPECT_EQ(calls[0].buffer, std::string(PATH_CAPACITY, '\0'));
    EXPECT_EQ(calls[1].kind, "save");
    expect_record(calls[1], "Introduce el nombre del archivo de destino", 0x2);
    // Only the text before the first NUL counts; the rest of the buffer may hold anything.
    EXPECT_EQ(std::string{calls[1].buffer.c_str()}, proposal);

    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    const auto& message = fake_dialogs::messages()[0];
    EXPECT_EQ(message.text, DONE);
    EXPECT_EQ(message.caption, "Dude");
    EXPECT_EQ(message.type, static_cast<UINT>(MB_ICONINFORMATION));
    // Each path open while the message was shown must lie outside the scratch folder, so the
    // output is closed before the user is told.
    for (const std::string& open : message.open_files) {
        EXPECT_EQ(open.find(folder), std::string::npos) << open << " still open";
    }
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
    // Exactly two names: the converted file was written under its final name and no temporary file
    // remains.
    EXPECT_EQ(folder_listing(folder), (std::vector<std::string>{"monday (albinated).txt", "monday.txt"}));
}

// Cancel, or a source that cannot be opened, ends the run: status 0, no
// message, nothing written.
struct SilentCase {
    const char* name;
    bool open_answered;
    bool source_exists;
    bool save_answered;
    // How many dialogs the flow shows before it stops.
    std::size_t dialogs_shown;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class SilentEnd : public Flow, public testing::WithParamInterface<SilentCase> {};

TEST_P(SilentEnd, EndsWithStatusZeroAndWritesNothing)
{
    const SilentCase& c = GetParam();
    // gone.txt is never created, so this answer names a file that cannot be opened.
    const std::string chosen = c.source_exists ? source : folder + "/gone.txt";
    std::vector<std::optional<std::string>> answers;
    // A nullopt answer scripts a cancelled dialog.
    answers.push_back(c.open_answered ? std::optional<std::string>{chosen} : nullopt);
    answers.push_back(c.save_answered ? std::optional<std::string>{proposal} : nullopt);
    fake_dialogs::script(answers);

    EXPECT_EQ(run_dialog_flow(), 0);
    EXPECT_EQ(fake_dialogs::dialogs().size(), c.dialogs_shown);
    EXPECT_TRUE(fake_dialogs::messages().empty());
    EXPECT_EQ(folder_listing(folder), std::vector<std::string>{"monday.txt"});
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
}

// In source_unopenable, save_answered is true but only one dialog is expected: the flow must stop
// before asking for a destination.
INSTANTIATE_TEST_SUITE_P(Cases, SilentEnd,
                         testing::Values(SilentCase{"open_cancelled", false, true, true, 1},
                                         SilentCase{"source_unopenable", true, false, true, 1},
                                         SilentCase{"save_cancelled", true, true, false, 2}),
                         [](const testing::TestParamInfo<SilentCase>& info) {
                             return std::string{info.param.name};
                         });

std::string failed_because(int error)
{
    // The failure message is FAILED, a blank line, then the system text for the errno value.
    return FAILED + "\n\n" + std::strerror(error);
}

// Lowers the largest file this process may write, for one test, with the
// signal that would end the process turned into a plain write error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The current limit is saved first so the destructor can put it back unchanged.
        getrlimit(RLIMIT_FSIZE, &previous);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the test
        // process.
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Restores the limit before the handler, the reverse of the constructor.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
    // Copying is deleted so the saved limit is restored once only.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previous_handler)(int) = nullptr;
};

// The converted log could not be saved: an error message that says why, and
// status 1 instead of the completion message, no half-written file left
// behind, and an existing destination untouched.
struct FailureCase {
    const char* name;
    std::string destination;  // relative to the scratch folder
    bool destination_exists;
    rlim_t file_size_limit;  // 0 for none
    int error;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class SaveFailure : public Flow, public testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailure, SaysWhyAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    const std::string destination = folder + "/" + c.destination;
    // The expected listing is sorted, matching folder_listing's order.
    std::vector<std::string> listing{"monday.txt"};
    if (c.destination_exists) {
        test_files::write(destination, "old\n");
        listing.push_back(c.destination);
        std::sort(listing.begin(), listing.end());
    }
    fake_dialogs::script({source, destination});
    {
        // The limit exists only inside this block, so it applies to run_dialog_flow alone and is
        // lifted before the files are read back.
        std::optional<FileSizeLimit> limit;
        if (c.file_size_limit != 0) {
            limit.emplace(c.file_size_limit);
        }
        EXPECT_EQ(run_dialog_flow(), 1);
    }
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    // The message must carry the errno the case expects: ENOENT when the folder does not exist,
    // EFBIG when the size limit stops the write.
    EXPECT_EQ(fake_dialogs::messages()[0].text, failed_because(c.error));
    EXPECT_EQ(fake_dialogs::messages()[0].caption, "Dude");
    EXPECT_EQ(fake_dialogs::messages()[0].type, static_cast<UINT>(MB_ICONERROR));
    // The listing must be unchanged: no new file, and no partial or temporary file beside the
    // destination.
    EXPECT_EQ(folder_listing(folder), listing);
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
    if (c.destination_exists) {
        EXPECT_EQ(test_files::read(destination), "old\n");
    }
}

// A limit of 16 bytes lets the first line begin and stops it half-way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    testing::Values(FailureCase{"missing_folder", "no/such/folder/out.txt", false, 0, ENOENT},
                    FailureCase{"new_file_too_large", "out.txt", false, 16, EFBIG},
                    FailureCase{"replacement_too_large", "out.txt", true, 16, EFBIG}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string{info.param.name}; });

// A source that fails while being read must not pass for a finished log.
TEST_F(Flow, ASourceReadErrorIsReportedAndNothingIsSaved)
{
    // A directory can be opened, but reading from it fails with EISDIR.
    const std::string unreadable = folder + "/a folder";
    std::filesystem::create_directory(unreadable);  // opens, but every read fails
    fake_dialogs::script({unreadable, proposal});

    EXPECT_EQ(run_dialog_flow(), 1);
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, failed_because(EISDIR));
    // Nothing may be saved even though the save dialog was answered.
    EXPECT_FALSE(test_files::exists(proposal));
    EXPECT_EQ(folder_listing(folder), (std::vector<std::string>{"a folder", "monday.txt"}));
}

// Whatever name leads to the source, the source is read in full before
// anything takes its place.
struct SameFileCase {
    const char* name;
    std::string destination;  // relative to the scratch folder
    bool hard_link;
};

void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.name; }

class DestinationIsTheSource : public Flow, public testing::WithParamInterface<SameFileCase> {};

TEST_P(DestinationIsTheSource, ConvertsTheWholeSource)
{
    const SameFileCase& c = GetParam();
    const std::string destination = folder + "/" + c.destination;
    if (c.hard_link) {
        // With a hard link, two names lead to the same file, so the source must be read in full
        // before the output replaces it.
        ASSERT_EQ(link(source.c_str(), destination.c_str()), 0);
    }
    fake_dialogs::script({source, destination});

    // When the destination names the source itself, the source is overwritten with CONVERTED; with
    // a hard link, the source name must keep its old bytes.
    EXPECT_EQ(run_dialog_flow(), 0);
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, DONE);
    EXPECT_EQ(test_files::read(destination), CONVERTED);
    if (c.hard_link) {
        EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
    }
    EXPECT_EQ(folder_listing(folder).size(), c.hard_link ? 2u : 1u);  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Cases, DestinationIsTheSource,
                         testing::Values(SameFileCase{"same_name", "monday.txt", false},
                                         SameFileCase{"other_spelling", ".//monday.txt", false},
                                         SameFileCase{"hard_link", "linked.txt", true}),
                         [](const testing::TestParamInfo<SameFileCase>& info) {
                             return std::string{info.param.name};
                         });

TEST_F(Flow, ReplacingAFileKeepsItsPermissions)
{
    test_files::write(proposal, "old contents\n");
    // A mode unlike the usual default, so keeping it cannot pass by chance.
    ASSERT_EQ(chmod(proposal.c_str(), 0640), 0);
    fake_dialogs::script({source, proposal});

    EXPECT_EQ(run_dialog_flow(), 0);
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
    struct stat info {};
    ASSERT_EQ(stat(proposal.c_str(), &info), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Flow, WritingThroughALinkReplacesTheFileItPointsTo)
{
    const std::string target = folder + "/target.txt";
    const std::string link_name = folder + "/link.txt";
    test_files::write(target, "old\n");
    ASSERT_EQ(symlink(target.c_str(), link_name.c_str()), 0);
    fake_dialogs::script({source, link_name});

    EXPECT_EQ(run_dialog_flow(), 0);
    // The link itself must remain a link; only its target receives the converted bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(link_name));
    EXPECT_EQ(test_files::read(target), CONVERTED);
}

TEST_F(Flow, AProposalTooLongForTheBufferIsNotOffered)
{
    // The path fits the buffer, but the proposal would need 257 characters.
    const std::string deep = folder + "/" + std::string(240 - folder.size(), 'n');
    // deep is 241 characters whatever the folder's length, so the source path is 245 and the
    // proposal, 241 plus the 16 of " (albinated).txt", is 257.
    test_files::write(deep + ".txt", SOURCE_BYTES);
    // Cancelling the save dialog ends the run with status 0, so only the buffer offered to that
    // dialog is checked.
    fake_dialogs::script({deep + ".txt", nullopt});

    EXPECT_EQ(run_dialog_flow(), 0);
    ASSERT_EQ(fake_dialogs::dialogs().size(), 2u);
    // Instead of a cut-off proposal, the save dialog gets an empty buffer.
    EXPECT_EQ(fake_dialogs::dialogs()[1].buffer, std::string(PATH_CAPACITY, '\0'));
}

}  // namespace
