// The signal-safe registry of the hidden temporary files that file
// systems without unnamed files get: while such a file exists under its
// temporary name, an interruption removes it. One name is registered at a
// time; each call keeps the name and the file in step.
#pragma once

#include <functional>
#include <string>

// Creates a hidden file with a fresh name in `folder` and registers it; the
// descriptor, or -1 with errno set.
int create_named(const std::string& folder, std::string& name);

// Runs `make`, which gives a file the hidden name `name`, and registers the
// name when it does. False, with errno as `make` left it, otherwise.
bool make_named(const std::string& name, const std::function<bool()>& make);

// Removes a registered file; an empty name stands for an unnamed file,
// which vanished with its last descriptor.
void remove_named(const std::string& name);

// Gives a registered file the name `target`, which is then no longer
// temporary. False, with errno set, when the rename fails.
bool rename_named(const std::string& name, const std::string& target);
