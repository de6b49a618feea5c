#include "line_reader.h"
#include "conversation.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <editline/readline.h>
#include <iostream>
#include <sys/stat.h>

namespace {

// The folder relative names are completed in, for the question being asked.
std::string completion_folder;

bool is_folder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Lists the names that complete `text`, one per call, as libedit asks for
// them. A relative name is looked up in the question's folder and handed
// back relative; a folder gets a slash and no space behind it, so that the
// next Tab goes on inside it.
char* complete_name(const char* text, int state)
{
    if (state == 0) {
        rl_completion_append_character = ' ';
        rl_completion_suppress_append = 0;
    }
    const bool relative = text[0] != '/' && text[0] != '~' && !completion_folder.empty();
    const std::string prefix = relative ? completion_folder + "/" : "";
    char* found = filename_completion_function((prefix + text).c_str(), state);
    if (found == nullptr) {
        return nullptr;
    }
    std::string name = found + prefix.size();
    const bool folder = is_folder(found);
    std::free(found);
    if (folder) {
        name += '/';
        rl_completion_append_character = '\0';
        rl_completion_suppress_append = 1;
    }
    return strdup(name.c_str());
}

// The prompts are UTF-8 text, and so are names typed with accents: libedit
// needs a character type that reads them, the user's own or else C.UTF-8.
void start_editing()
{
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    rl_instream = stdin;
    rl_outstream = question_stream();
    rl_readline_name = "albinate";
    rl_completion_entry_function = complete_name;
    rl_initialize();
}

bool edit_line(const std::string& prompt, const std::string& folder, bool remember,
               std::string& answer)
{
    static const bool started = (start_editing(), true);
    (void)started;
    completion_folder = folder;
    char* line = readline(prompt.c_str());
    if (line == nullptr) {
        return false;
    }
    answer = line;
    std::free(line);
    if (remember && !answer.empty()) {
        add_history(answer.c_str());
    }
    return true;
}

}  // namespace

bool read_answer(const std::string& prompt, const std::string& folder, bool remember,
                 std::string& answer)
{
    if (at_terminal()) {
        return edit_line(prompt, folder, remember, answer);
    }
    say(prompt);
    return static_cast<bool>(std::getline(std::cin, answer));
}
