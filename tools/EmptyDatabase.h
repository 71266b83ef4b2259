#pragma once
#include <string>

enum class EmptyDatabaseResult { Created, AlreadyThere, Failed };

// Creates the look-up database with all its tables when no file of that name exists.
// An existing file, whatever it holds, is never opened for writing or changed.
// On failure `error` gets the reason and no file is left behind.
EmptyDatabaseResult CreateEmptyDatabase(const std::string& path, std::string& error);
