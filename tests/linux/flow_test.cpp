// The dialog flow against scripted dialogs and real files.
#include "interactive/interactive.h"
#include "support/fake_dialogs.h"
#include "support/files.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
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

const std::string R = "\x1b[0m";
const std::string W = "\x1b[37m";
const std::string SOURCE_BYTES = "uno" + R + "dos\r\ntres\n";
const std::string CONVERTED = W + "uno" + R + W + "dos\r\n" + W + "tres\r\n" + W + "\r\n";
constexpr char FILTER_LIST[] = "Archivos de texto\0*.txt;\0Todos los archivos\0*.*\0";
const std::string FILTER{FILTER_LIST, sizeof FILTER_LIST};  // with the closing NUL
const std::string DONE = "Ale, ya puedes ir a subir el log";
const std::string OWN_LOG = "es el log que se está convirtiendo. ¿Reemplazarlo por su copia?";
const std::string FAILED = "No se pudo guardar el log convertido";
const std::string UNOPENED = "No se pudo abrir el log";

std::vector<std::string> folder_listing(const std::string& folder)
{
    std::vector<std::string> names;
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
        trace_recorder::reset(false);
        folder = test_files::scratch_folder();
        source = folder + "/monday.txt";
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
    EXPECT_EQ(calls[0].buffer, std::string(PATH_CAPACITY, '\0'));
    EXPECT_EQ(calls[1].kind, "save");
    expect_record(calls[1], "Introduce el nombre del archivo de destino", 0x2);
    EXPECT_EQ(std::string{calls[1].buffer.c_str()}, proposal);

    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    const auto& message = fake_dialogs::messages()[0];
    EXPECT_EQ(message.text, DONE);
    EXPECT_EQ(message.caption, "Dude");
    EXPECT_EQ(message.type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(fake_dialogs::progress_sources(), std::vector<std::string>{source});
    EXPECT_FALSE(message.progress_up) << "the progress display must be gone first";
    for (const std::string& open : message.open_files) {
        EXPECT_EQ(open.find(folder), std::string::npos) << open << " still open";
    }
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
    EXPECT_EQ(folder_listing(folder), (std::vector<std::string>{"monday (albinated).txt", "monday.txt"}));
}

// A Ctrl-Z ends the log; when bytes follow it, the closing message says
// where it stood and how much was left out, as a paragraph of its own. The
// copy holds the bytes before it exactly.
struct CtrlZCase {
    const char* name;
    std::string source;
    std::string copy;
    std::string message;
};

void PrintTo(const CtrlZCase& c, std::ostream* out) { *out << c.name; }

class CtrlZNotice : public Flow, public testing::WithParamInterface<CtrlZCase> {};

TEST_P(CtrlZNotice, SaysWhatTheCopyLeftOut)
{
    const CtrlZCase& c = GetParam();
    test_files::write(source, c.source);
    fake_dialogs::script({source, proposal});
    EXPECT_EQ(run_dialog_flow(), 0);
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, c.message);
    EXPECT_EQ(fake_dialogs::messages()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(test_files::read(proposal), c.copy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CtrlZNotice,
    testing::Values(
        CtrlZCase{"in_the_middle", "uno\ndos\x1a" "noise\x1a\xff\n", W + "uno\r\n" + W + "dos\r\n",
                  DONE + "\n\nEl log terminaba en un Ctrl-Z (byte 7); lo que seguía (8 bytes) no se ha copiado."},
        CtrlZCase{"first_byte", "\x1a" "A", W + "\r\n",
                  DONE + "\n\nEl log terminaba en un Ctrl-Z (byte 0); lo que seguía (1 byte) no se ha copiado."},
        CtrlZCase{"last_byte", "uno\n\x1a", W + "uno\r\n" + W + "\r\n", DONE},
        CtrlZCase{"none", SOURCE_BYTES, CONVERTED, DONE}),
    [](const testing::TestParamInfo<CtrlZCase>& info) { return std::string{info.param.name}; });

// A log read as a stream is not read past its Ctrl-Z: the notice has no count.
TEST(CtrlZNoticeText, HasNoCountWhenTheRestWasNotRead)
{
    ConvertReport report;
    report.cut_by_ctrl_z = true;
    report.ctrl_z_offset = 12;
    report.ctrl_z_rest_counted = false;
    EXPECT_EQ(ctrl_z_notice(report),
              "El log terminaba en un Ctrl-Z (byte 12); lo que seguía no se ha copiado.");
}

// Cancel ends the run: status 0, no message, nothing written.
struct SilentCase {
    const char* name;
    bool open_answered;
    bool source_exists;
    bool save_answered;
    std::size_t dialogs_shown;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class SilentEnd : public Flow, public testing::WithParamInterface<SilentCase> {};

TEST_P(SilentEnd, EndsWithStatusZeroAndWritesNothing)
{
    const SilentCase& c = GetParam();
    const std::string chosen = c.source_exists ? source : folder + "/gone.txt";
    std::vector<std::optional<std::string>> answers;
    answers.push_back(c.open_answered ? std::optional<std::string>{chosen} : nullopt);
    answers.push_back(c.save_answered ? std::optional<std::string>{proposal} : nullopt);
    fake_dialogs::script(answers);

    EXPECT_EQ(run_dialog_flow(), 0);
    EXPECT_EQ(fake_dialogs::dialogs().size(), c.dialogs_shown);
    EXPECT_TRUE(fake_dialogs::messages().empty());
    EXPECT_TRUE(fake_dialogs::progress_sources().empty());
    EXPECT_EQ(folder_listing(folder), std::vector<std::string>{"monday.txt"});
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentEnd,
                         testing::Values(SilentCase{"open_cancelled", false, true, true, 1},
                                         SilentCase{"save_cancelled", true, true, false, 2}),
                         [](const testing::TestParamInfo<SilentCase>& info) {
                             return std::string{info.param.name};
                         });

std::string failed_because(int error)
{
    return FAILED + "\n\n" + std::strerror(error);
}

// Lowers the largest file this process may write, for one test, with the
// signal that would end the process turned into a plain write error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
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
    std::size_t source_copies = 1;  // the log is SOURCE_BYTES this many times over
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class SaveFailure : public Flow, public testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailure, SaysWhyAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    std::string log;
    for (std::size_t copy = 0; copy < c.source_copies; ++copy) {
        log += SOURCE_BYTES;
    }
    test_files::write(source, log);
    const std::string destination = folder + "/" + c.destination;
    std::vector<std::string> listing{"monday.txt"};
    if (c.destination_exists) {
        test_files::write(destination, "old\n");
        listing.push_back(c.destination);
        std::sort(listing.begin(), listing.end());
    }
    fake_dialogs::script({source, destination});
    {
        std::optional<FileSizeLimit> limit;
        if (c.file_size_limit != 0) {
            limit.emplace(c.file_size_limit);
        }
        EXPECT_EQ(run_dialog_flow(), 1);
    }
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, failed_because(c.error));
    EXPECT_EQ(fake_dialogs::messages()[0].caption, "Dude");
    EXPECT_EQ(fake_dialogs::messages()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(fake_dialogs::messages()[0].progress_up);
    EXPECT_EQ(folder_listing(folder), listing);
    EXPECT_EQ(test_files::read(source), log);
    if (c.destination_exists) {
        EXPECT_EQ(test_files::read(destination), "old\n");
    }
}

// A limit of 16 bytes lets the first line begin and stops it half-way. A
// log of half a megabyte fills several frames, so its failed write is one
// made behind the conversion, on the writing thread, whose reason must
// still be the one told.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    testing::Values(FailureCase{"missing_folder", "no/such/folder/out.txt", false, 0, ENOENT},
                    FailureCase{"new_file_too_large", "out.txt", false, 16, EFBIG},
                    FailureCase{"replacement_too_large", "out.txt", true, 16, EFBIG},
                    FailureCase{"large_copy_too_large", "out.txt", false, 100000, EFBIG, 25000}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string{info.param.name}; });

// A source that fails while being read must not pass for a finished log.
TEST_F(Flow, ASourceReadErrorIsReportedAndNothingIsSaved)
{
    const std::string unreadable = folder + "/a folder";
    std::filesystem::create_directory(unreadable);  // opens, but every read fails
    fake_dialogs::script({unreadable, proposal});

    EXPECT_EQ(run_dialog_flow(), 1);
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text,
              "No se pudo leer el log\n\n" + std::string{std::strerror(EISDIR)});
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
        ASSERT_EQ(link(source.c_str(), destination.c_str()), 0);
    }
    fake_dialogs::script({source, destination});

    EXPECT_EQ(run_dialog_flow(), 0);
    ASSERT_EQ(fake_dialogs::messages().size(), 2u);
    const auto& question = fake_dialogs::messages()[0];
    EXPECT_EQ(question.text, "«" + destination + "» " + OWN_LOG);
    EXPECT_EQ(question.type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(fake_dialogs::messages()[1].text, DONE);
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

// A no to the question about replacing the log shows the save dialog again,
// and the log stays as it was.
TEST_F(Flow, ANoToReplacingTheLogAsksForAnotherName)
{
    const std::string other = folder + "/other.txt";
    fake_dialogs::script({source, source, other});
    fake_dialogs::answer_no_to_questions(1);

    EXPECT_EQ(run_dialog_flow(), 0);
    const auto& calls = fake_dialogs::dialogs();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, "save");
    ASSERT_EQ(fake_dialogs::messages().size(), 2u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, "«" + source + "» " + OWN_LOG);
    EXPECT_EQ(fake_dialogs::messages()[1].text, DONE);
    EXPECT_EQ(test_files::read(source), SOURCE_BYTES);
    EXPECT_EQ(test_files::read(other), CONVERTED);
}

// Where the save dialog's own question already names the log (the Linux
// terminal's), nothing more is asked; another existing file is never asked
// about twice.
TEST_F(Flow, NoSecondQuestionWhereTheDialogNamesTheLogOrForAnotherFile)
{
    for (const bool names : {true, false}) {
        const std::string destination = names ? source : proposal;
        test_files::write(source, SOURCE_BYTES);
        test_files::write(proposal, "old\n");
        fake_dialogs::script({source, destination});
        fake_dialogs::save_dialog_names_the_log(names);

        EXPECT_EQ(run_dialog_flow(), 0);
        ASSERT_EQ(fake_dialogs::messages().size(), 1u) << destination;
        EXPECT_EQ(fake_dialogs::messages()[0].text, DONE);
        EXPECT_EQ(test_files::read(destination), CONVERTED);
    }
}

TEST_F(Flow, ReplacingAFileKeepsItsPermissions)
{
    test_files::write(proposal, "old contents\n");
    ASSERT_EQ(chmod(proposal.c_str(), 0640), 0);
    fake_dialogs::script({source, proposal});

    EXPECT_EQ(run_dialog_flow(), 0);
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
    struct stat info {};
    ASSERT_EQ(stat(proposal.c_str(), &info), 0);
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
    EXPECT_TRUE(std::filesystem::is_symlink(link_name));
    EXPECT_EQ(test_files::read(target), CONVERTED);
}

TEST_F(Flow, AProposalTooLongForTheBufferIsNotOffered)
{
    // The path fits the buffer, but the proposal would need 257 characters.
    const std::string deep = folder + "/" + std::string(240 - folder.size(), 'n');
    test_files::write(deep + ".txt", SOURCE_BYTES);
    fake_dialogs::script({deep + ".txt", nullopt});

    EXPECT_EQ(run_dialog_flow(), 0);
    ASSERT_EQ(fake_dialogs::dialogs().size(), 2u);
    EXPECT_EQ(fake_dialogs::dialogs()[1].buffer, std::string(PATH_CAPACITY, '\0'));
}

// The unopened-log box: the log's name when several were named, the fixed
// text, then why as a second paragraph: the system's reason, or, where the
// system has none (0), that the log is no regular file.
std::string unopened_text(int error, const std::string& log)
{
    const std::string why = error == 0 ? "no es un archivo normal" : std::strerror(error);
    return (log.empty() ? "" : log + ": ") + UNOPENED + "\n\n" + why;
}

void expect_unopened_box(const fake_dialogs::MessageCall& message, int error,
                         const std::string& log = {})
{
    EXPECT_EQ(message.text, unopened_text(error, log));
    EXPECT_EQ(message.caption, "Dude");
    EXPECT_EQ(message.type, static_cast<UINT>(MB_ICONERROR));
}

// A picked log that cannot be opened says so and fails the run, instead of
// ending it silently as if all went well.
TEST_F(Flow, APickedLogThatCannotBeOpenedIsReported)
{
    fake_dialogs::script({folder + "/gone.txt", proposal});

    EXPECT_EQ(run_dialog_flow(), 1);
    EXPECT_EQ(fake_dialogs::dialogs().size(), 1u);  // no save dialog
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    expect_unopened_box(fake_dialogs::messages()[0], ENOENT);
    EXPECT_EQ(folder_listing(folder), std::vector<std::string>{"monday.txt"});
}

// A pipe picked in the open dialog is refused, and never opened: a device
// or a pipe could feed the copy without end.
TEST_F(Flow, APickedPipeIsRefusedWithTheReason)
{
    const std::string pipe = folder + "/a pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // opening it would wait for a writer
    fake_dialogs::script({pipe, proposal});

    EXPECT_EQ(run_dialog_flow(), 1);
    EXPECT_EQ(fake_dialogs::dialogs().size(), 1u);  // no save dialog
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    expect_unopened_box(fake_dialogs::messages()[0], 0);
}

// Runs with the current folder set to `folder`, and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// A log named on the command line skips the open dialog and is taken as the
// dialog's choice would be: made absolute against the current folder, its
// "." and ".." steps resolved as the system resolves them.
struct NamedCase {
    const char* name;
    std::string named;     // relative to the scratch folder, the current one
    std::string proposal;  // relative to the scratch folder
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

class NamedLog : public Flow, public testing::WithParamInterface<NamedCase> {};

TEST_P(NamedLog, GoesStraightToTheSaveDialogWithItsProposal)
{
    const NamedCase& c = GetParam();
    // deep/monday.txt, reached by "link/.." through link -> deep/inner, and
    // alias.txt, a link to monday.txt.
    std::filesystem::create_directories(folder + "/deep/inner");
    test_files::write(folder + "/deep/monday.txt", SOURCE_BYTES);
    ASSERT_EQ(symlink("deep/inner", (folder + "/link").c_str()), 0);
    ASSERT_EQ(symlink("monday.txt", (folder + "/alias.txt").c_str()), 0);
    const std::string expected = folder + "/" + c.proposal;
    fake_dialogs::script({expected});

    int status = -1;
    {
        InFolder here{folder};
        status = run_dialog_flow({c.named});
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fake_dialogs::common_controls_calls(), 1);
    const auto& calls = fake_dialogs::dialogs();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "save");
    expect_record(calls[0], "Introduce el nombre del archivo de destino", 0x2);
    EXPECT_EQ(std::string{calls[0].buffer.c_str()}, expected);
    ASSERT_EQ(fake_dialogs::messages().size(), 1u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, DONE);
    EXPECT_EQ(test_files::read(expected), CONVERTED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedLog,
    testing::Values(NamedCase{"bare_name", "monday.txt", "monday (albinated).txt"},
                    NamedCase{"dot_steps", "./deep/../monday.txt", "monday (albinated).txt"},
                    NamedCase{"dot_dot_after_a_link", "link/../monday.txt", "deep/monday (albinated).txt"},
                    NamedCase{"linked_log_keeps_its_name", "alias.txt", "alias (albinated).txt"}),
    [](const testing::TestParamInfo<NamedCase>& info) { return std::string{info.param.name}; });

TEST_F(Flow, AnAbsoluteNameIsTakenAsItIs)
{
    fake_dialogs::script({proposal});
    EXPECT_EQ(run_dialog_flow({source}), 0);
    ASSERT_EQ(fake_dialogs::dialogs().size(), 1u);
    EXPECT_EQ(std::string{fake_dialogs::dialogs()[0].buffer.c_str()}, proposal);
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
}

// Several logs, one after another, each with its own save dialog and
// message: a cancelled save skips its log, a failed save fails the run, and
// the logs after either still follow.
TEST_F(Flow, SeveralLogsGoInOrder)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        test_files::write(folder + "/" + name, SOURCE_BYTES);
    }
    fake_dialogs::script({folder + "/a (albinated).txt", nullopt, folder + "/nowhere/c.txt", proposal});

    EXPECT_EQ(run_dialog_flow({folder + "/a.txt", folder + "/b.txt", folder + "/c.txt", source}), 1);
    EXPECT_EQ(fake_dialogs::common_controls_calls(), 1);
    const auto& calls = fake_dialogs::dialogs();
    ASSERT_EQ(calls.size(), 4u);
    const char* proposals[] = {"a", "b", "c", "monday"};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, "save");
        EXPECT_EQ(std::string{calls[i].buffer.c_str()}, folder + "/" + proposals[i] + " (albinated).txt");
    }
    std::vector<std::string> texts;
    for (const auto& message : fake_dialogs::messages()) {
        texts.push_back(message.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{DONE, folder + "/c.txt: " + failed_because(ENOENT), DONE}));
    EXPECT_EQ(test_files::read(folder + "/a (albinated).txt"), CONVERTED);
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
    EXPECT_EQ(folder_listing(folder), (std::vector<std::string>{"a (albinated).txt", "a.txt", "b.txt",
                                                                "c.txt", "monday (albinated).txt",
                                                                "monday.txt"}));
}

// A named log that cannot be used gets the unopened-log box, with the
// system's reason where there is one; the next log still follows, and the
// run fails.
struct UnusableCase {
    const char* name;
    std::string named;  // relative to the scratch folder; made by the test
    int error;          // the reason shown, 0 for none
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableNamedLog : public Flow, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableNamedLog, IsReportedAndTheNextLogFollows)
{
    const UnusableCase& c = GetParam();
    std::filesystem::create_directory(folder + "/a folder");
    ASSERT_EQ(mkfifo((folder + "/a pipe").c_str(), 0600), 0);  // never opened: it would wait for a writer
    test_files::write(folder + "/a file", "not a folder\n");
    fake_dialogs::script({proposal});

    EXPECT_EQ(run_dialog_flow({folder + "/" + c.named, source}), 1);
    ASSERT_EQ(fake_dialogs::messages().size(), 2u);
    expect_unopened_box(fake_dialogs::messages()[0], c.error, folder + "/" + c.named);
    EXPECT_EQ(fake_dialogs::messages()[1].text, DONE);
    ASSERT_EQ(fake_dialogs::dialogs().size(), 1u);  // only the good log's save dialog
    EXPECT_EQ(test_files::read(proposal), CONVERTED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableNamedLog,
    testing::Values(UnusableCase{"missing", "missing.txt", ENOENT},
                    UnusableCase{"missing_folder", "nowhere/monday.txt", ENOENT},
                    UnusableCase{"folder", "a folder", EISDIR},
                    UnusableCase{"folder_with_slash", "a folder/", EISDIR},
                    UnusableCase{"under_a_file", "a file/monday.txt", ENOTDIR},
                    UnusableCase{"pipe", "a pipe", 0},
                    UnusableCase{"path_too_long", std::string(PATH_CAPACITY, 'x') + ".txt", ENAMETOOLONG}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return std::string{info.param.name}; });

TEST_F(Flow, AnEmptyNameIsNoLog)
{
    fake_dialogs::script({proposal});
    EXPECT_EQ(run_dialog_flow({"", source}), 1);
    ASSERT_EQ(fake_dialogs::messages().size(), 2u);
    expect_unopened_box(fake_dialogs::messages()[0], ENOENT);
    EXPECT_EQ(fake_dialogs::messages()[1].text, DONE);
}

// The longest path the buffer holds is taken; one character more is not.
TEST_F(Flow, APathFillingTheBufferIsTaken)
{
    const std::string longest = folder + "/" + std::string(PATH_CAPACITY - 1 - folder.size() - 1, 'n');
    test_files::write(longest, SOURCE_BYTES);
    test_files::write(longest + "n", SOURCE_BYTES);
    fake_dialogs::script({proposal});

    EXPECT_EQ(run_dialog_flow({longest, longest + "n"}), 1);
    ASSERT_EQ(fake_dialogs::messages().size(), 2u);
    EXPECT_EQ(fake_dialogs::messages()[0].text, DONE);  // saved at the proposal
    expect_unopened_box(fake_dialogs::messages()[1], ENAMETOOLONG, longest + "n");
}

}  // namespace
