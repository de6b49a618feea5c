// The Windows filter patterns as GTK file filters: which names each one lets
// the file dialogs show.
#include "file_filters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* patterns;
    const char* name;
    bool shown;
};

bool shows(const char* patterns, const char* name)
{
    GtkFileFilter* filter = g_object_ref_sink(make_filter("Archivos", patterns));
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    const bool shown = gtk_file_filter_filter(filter, &info) != FALSE;
    g_object_unref(filter);
    return shown;
}

TEST(FileFilters, MatchNamesAsWindowsDoes)
{
    const Case cases[] = {
        // The text files' list keeps a trailing ';': the empty pattern after
        // it adds nothing.
        {"*.txt;", "monday.txt", true},
        {"*.txt;", "MONDAY.TXT", true},
        {"*.txt;", "Monday.Txt", true},
        {"*.txt;", "build.log", false},
        {"*.txt;", "txt", false},
        {"*.txt;", "monday.txt.log", false},
        // "*.*" is every file, with or without an extension.
        {"*.*", "build.log", true},
        {"*.*", "converted", true},
        // Several patterns, empty ones anywhere.
        {";;*.log;;*.TXT;", "a.log", true},
        {";;*.log;;*.TXT;", "a.txt", true},
        {";;*.log;;*.TXT;", "a.doc", false},
        // '[' is an ordinary character in a Windows pattern.
        {"[x].txt", "[x].txt", true},
        {"[x].txt", "x.txt", false},
        {"day?.txt", "day1.txt", true},
        {"day?.txt", "day10.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shows(c.patterns, c.name), c.shown) << c.patterns << " with " << c.name;
    }
}

TEST(FileFilters, CarryTheirDescription)
{
    GtkFileFilter* filter = g_object_ref_sink(make_filter("Archivos de texto", "*.txt;"));
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Archivos de texto");
    g_object_unref(filter);
}

}  // namespace
