// file_names.h - default extensions, the derived listing name and where
// the files an analysis reads are found.
#pragma once

#include <string>

// Adds "." and the extension when the file-name part (after the last '/')
// has no '.'; trailing blanks and tabs are removed first, and the extension
// is upper case when the name ends in an upper-case letter.
std::string with_default_extension(const std::string& name, const std::string& extension);
// The listing name for an analysis file: directory kept, file-name part up
// to its first '.', then ".LST" or ".lst" by the case of the letter before it.
std::string derived_listing_path(const std::string& analysisPath);

// Where a data or include file named in an analysis is read from: the name
// as it stands (an absolute path, or relative to the current directory)
// when a regular file is there, else the name in the directory of the
// analysis file when one is there; the name itself when neither holds one.
std::string input_file_path(const std::string& name, const std::string& analysisPath);

#include <cstdio>
// Opens an existing regular file for reading as text, past a UTF-8
// byte-order mark at its start; null when it cannot be opened or is not a
// regular file (a directory opens but cannot be read).
std::FILE* open_input_file(const std::string& path);
