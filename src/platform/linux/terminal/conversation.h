// Where the terminal dialogs talk to the person who answers them.
#pragma once

#include <cstdio>
#include <string>

// Where the questions, refusals, progress line and closing message go:
// standard output, except when the answers are typed at the controlling
// terminal while standard output goes elsewhere (`albinate a.log > q.txt`).
// They then go to that terminal, as the prompts of ssh, sudo and git do, so
// that the person sees what is asked and the redirection stays clean.
std::FILE* question_stream();

// Writes `text` where the questions go, at once.
void say(const std::string& text);

// True when the answers are typed at a terminal and the questions shown on
// one: answers are edited then, and a progress line shown.
bool at_terminal();
