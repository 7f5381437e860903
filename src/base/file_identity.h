// file_identity.h - whether two names lead to the same file, and the files
// a run reads and writes, so that no output of a run replaces one of its
// own inputs or another of its outputs.
//
// Where a file exists its device and inode decide, so links and other
// spellings of a name are seen through; where it does not, its directory's
// device and inode and its last name do.  Only regular files and names
// not yet taken can collide: two outputs to /dev/null are no loss.
#pragma once

#include <string>

bool same_file(const std::string& a, const std::string& b);

// Notes a file of the run: `role` names it in messages ("data file", "output file" ...).
void note_run_file(const std::string& path, const std::string& role);
// "<role> <path>" of the run's file noted so far that `path` would be, for
// a message naming both; empty when it is none.  A file noted under the same
// name and role is no collision: a plot drawn again replaces its own picture.
std::string run_file_collision(const std::string& path, const std::string& role);
// Forgets the files of the previous run.
void reset_run_files();
