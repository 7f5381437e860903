// output_file.h - writing a file QARTO makes whole or not at all.
//
// The bytes go to a uniquely named temporary file in the target's directory,
// which is renamed over the target only when every byte reached it, so a
// full disk, a file-size limit or a signal never leaves half a file where a
// reader expects a whole one.  The new file gets the mode a new file would
// get (0666 less the umask) or the mode of the file it replaces.  A target
// that exists and is not a plain regular file (a symbolic link, a device, a
// FIFO, a file with other hard links) is written in place, since renaming
// over it would cut the link the user made.
#pragma once

#include <string>

enum class FileWrite {
  Written,     // every byte is in the file
  NotOpened,   // no file could be made there; nothing was written
  NotWritten,  // the file refused some of the bytes; the target is untouched when it was replaced whole
};

FileWrite write_output_file(const std::string& path, const std::string& bytes);

// The same for a caller that only needs to know whether the file is whole;
// `error`, when given, receives the system's reason for a failure.
bool write_file_whole(const std::string& path, const std::string& bytes, std::string* error);

// Removes the temporary file being written now, if any.  Safe to call from
// a signal handler: it only calls unlink on a name kept in a fixed buffer.
void remove_live_temporary();
