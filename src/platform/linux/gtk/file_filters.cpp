// The Windows filter list, translated into GTK file filters.
#include "file_filters.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// A glob that matches `pattern` as Windows does: in any letter case, with
// '[' an ordinary character. "*.txt" becomes "*.[tT][xX][tT]".
std::string windows_glob(const std::string& pattern)
{
    std::string glob;
    for (const char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u) != 0) {
            glob += '[';
            glob += static_cast<char>(std::tolower(u));
            glob += static_cast<char>(std::toupper(u));
            glob += ']';
        } else if (c == '[') {
            glob += "[[]";
        } else {
            glob += c;
        }
    }
    return glob;
}

// Adds one Windows pattern. A final ".*" also matches a name without any
// extension there, so "*.*" matches every file, as on Windows.
void add_pattern(GtkFileFilter* filter, const std::string& pattern)
{
    gtk_file_filter_add_pattern(filter, windows_glob(pattern).c_str());
    const std::size_t size = pattern.size();
    if (size > 2 && pattern.compare(size - 2, 2, ".*") == 0) {
        gtk_file_filter_add_pattern(filter, windows_glob(pattern.substr(0, size - 2)).c_str());
    }
}

}  // namespace

GtkFileFilter* make_filter(const char* description, const char* patterns)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, description);
    const std::string list = patterns;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            add_pattern(filter, list.substr(start, end - start));
        }
        start = end + 1;
    }
    return filter;
}

void add_filters(GtkFileChooser* chooser, const OPENFILENAMEA& record)
{
    if (record.lpstrFilter == nullptr) {
        return;
    }
    DWORD number = 0;
    for (const char* entry = record.lpstrFilter; *entry != '\0';) {
        const char* patterns = entry + std::strlen(entry) + 1;
        GtkFileFilter* filter = make_filter(entry, patterns);
        gtk_file_chooser_add_filter(chooser, filter);
        ++number;
        if (number == 1 || number == record.nFilterIndex) {
            gtk_file_chooser_set_filter(chooser, filter);
        }
        entry = patterns + std::strlen(patterns) + 1;
    }
}

