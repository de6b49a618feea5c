// Reads one answer for the terminal dialogs. At a terminal the answer is
// edited with libedit (emacs keys, the run's earlier answers as history,
// Tab completing file names); otherwise it is a plain line of the input.
#pragma once

#include <string>

// Shows `prompt` where the questions go (conversation.h) and reads the answer into `answer`.
// Tab completes names relative to `folder` (an absolute path; empty means
// the current folder). A non-empty answer with `remember` set joins the
// history. False at the end of the input.
bool read_answer(const std::string& prompt, const std::string& folder, bool remember,
                 std::string& answer);
