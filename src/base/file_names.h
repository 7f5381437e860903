// file_names.h - default extensions and the derived listing name.
#pragma once

#include <string>

// Adds "." and the extension when the file-name part (after the last '/')
// has no '.'; trailing blanks and tabs are removed first, and the extension
// is upper case when the name ends in an upper-case letter.
std::string with_default_extension(const std::string& name, const std::string& extension);
// The listing name for an analysis file: directory kept, file-name part up
// to its first '.', then ".LST" or ".lst" by the case of the letter before it.
std::string derived_listing_path(const std::string& analysisPath);

#include <cstdio>
// Opens an existing regular file for reading as text; null when it cannot
// be opened or is not a regular file (a directory opens but cannot be read).
std::FILE* open_input_file(const std::string& path);
