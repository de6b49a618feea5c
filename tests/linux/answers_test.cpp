// How typed and pasted answers of the terminal dialogs are read.
#include "answers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The files that exist for these cases, by the path the answer means.
const std::set<std::string> FILES = {
    "/home/ana/my logs/build.log",
    "/home/ana/notes.txt",
    "report ",          // a name that really ends in a space
    "it's.log",         // a name with a quote in it, typed as it is
    "/tmp/a\\b.log",    // a name with a backslash in it
};

std::string clean(const std::string& typed, const std::string& home = "/home/ana")
{
    return clean_path_answer(typed, home,
                             [](const std::string& path) { return FILES.count(path) != 0; });
}

struct PathCase {
    const char* typed;
    const char* meant;
};

class PathAnswer : public testing::TestWithParam<PathCase> {};

TEST_P(PathAnswer, MeansThePathTheUserHadInMind)
{
    EXPECT_EQ(clean(GetParam().typed), GetParam().meant) << "typed: [" << GetParam().typed << "]";
}

INSTANTIATE_TEST_SUITE_P(
    TypedAndPasted, PathAnswer,
    testing::Values(
        // as typed
        PathCase{"/home/ana/notes.txt", "/home/ana/notes.txt"},
        PathCase{"notes.txt", "notes.txt"},
        PathCase{"my logs/build.log", "my logs/build.log"},
        // quotes, as a terminal pastes a dragged file, with its trailing space
        PathCase{"'/home/ana/my logs/build.log'", "/home/ana/my logs/build.log"},
        PathCase{"'/home/ana/my logs/build.log' ", "/home/ana/my logs/build.log"},
        PathCase{"\"/home/ana/my logs/build.log\"", "/home/ana/my logs/build.log"},
        PathCase{"'/home/ana/it'\\''s.log'", "/home/ana/it's.log"},
        PathCase{"\"say \\\"hi\\\" \\a.log\"", "say \"hi\" \\a.log"},
        // backslash escapes, as completion and some terminals write them
        PathCase{"/home/ana/my\\ logs/build.log", "/home/ana/my logs/build.log"},
        PathCase{"/home/ana/my\\ logs/build.log ", "/home/ana/my logs/build.log"},
        PathCase{"new\\ name\\ ", "new name "},
        // an escaped backslash: the space behind it is not escaped, and goes
        PathCase{"x\\\\ ", "x\\"},
        PathCase{"x\\\\  ", "x\\"},
        PathCase{"x\\\\", "x\\"},
        PathCase{"x\\\\\\ ", "x\\ "},
        PathCase{"x\\ ", "x "},
        PathCase{"\\\\ ", "\\"},
        // home
        PathCase{"~/notes.txt", "/home/ana/notes.txt"},
        PathCase{"~", "/home/ana"},
        PathCase{"~/my\\ logs/build.log", "/home/ana/my logs/build.log"},
        PathCase{"'~/notes.txt'", "~/notes.txt"},
        PathCase{"~ana/notes.txt", "~ana/notes.txt"},
        // trailing white space: dropped unless the name really has it
        PathCase{"/home/ana/notes.txt \t", "/home/ana/notes.txt"},
        PathCase{"/home/ana/notes.txt\r", "/home/ana/notes.txt"},
        PathCase{"report ", "report "},
        PathCase{"report  ", "report"},
        PathCase{"new.txt ", "new.txt"},
        // names that hold quotes or backslashes themselves
        PathCase{"it's.log", "it's.log"},
        PathCase{"it's new.log ", "it's new.log"},
        PathCase{"/tmp/a\\b.log", "/tmp/a\\b.log"},
        PathCase{"ends\\", "ends\\"},
        // what a file manager may paste
        PathCase{"file:///home/ana/my%20logs/build.log", "/home/ana/my logs/build.log"},
        PathCase{"file://localhost/home/ana/notes.txt", "/home/ana/notes.txt"},
        PathCase{"file:///tmp/100%", "/tmp/100%"},
        // nothing at all
        PathCase{"", ""},
        PathCase{"   ", ""},
        PathCase{"''", ""}));

TEST(PathAnswerHome, ATildeStaysWhenThereIsNoHome)
{
    EXPECT_EQ(clean("~/notes.txt", ""), "~/notes.txt");
}

struct ReplyCase {
    const char* answer;
    Reply reply;
};

class OverwriteAnswer : public testing::TestWithParam<ReplyCase> {};

TEST_P(OverwriteAnswer, IsYesNoOrUnclear)
{
    EXPECT_EQ(yes_or_no(GetParam().answer), GetParam().reply) << "answer: [" << GetParam().answer
                                                              << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteAnswer,
    testing::Values(ReplyCase{"s", Reply::yes}, ReplyCase{"S", Reply::yes},
                    ReplyCase{"si", Reply::yes}, ReplyCase{"Si", Reply::yes},
                    ReplyCase{"sí", Reply::yes}, ReplyCase{"SÍ", Reply::yes},
                    ReplyCase{"Sí", Reply::yes}, ReplyCase{"y", Reply::yes},
                    ReplyCase{"Y", Reply::yes}, ReplyCase{"yes", Reply::yes},
                    ReplyCase{"YES", Reply::yes}, ReplyCase{" s ", Reply::yes},
                    ReplyCase{"s\r", Reply::yes}, ReplyCase{"n", Reply::no},
                    ReplyCase{"N", Reply::no}, ReplyCase{"no", Reply::no},
                    ReplyCase{"NO", Reply::no}, ReplyCase{"", Reply::unclear},
                    ReplyCase{"  ", Reply::unclear}, ReplyCase{"sí.", Reply::unclear},
                    ReplyCase{"nope", Reply::unclear}, ReplyCase{"ok", Reply::unclear},
                    ReplyCase{"s n", Reply::unclear}, ReplyCase{"yess", Reply::unclear},
                    ReplyCase{"q", Reply::unclear}));

}  // namespace
