// listing_file.h - opening and closing the listing: never over one of the
// run's inputs, never while another run writes it, and never emptied before
// the run's own text replaces it.
#pragma once

#include <cstdio>
#include <string>

// Opens the listing for writing and locks it for the run; null, with the
// refusal reported and exit status 1 noted, when it cannot be opened, is
// one of the run's inputs or is locked by another run.  In the last two
// cases `refused` is set: the run must go no further, since its outputs
// would belong with another run's listing or replace its own inputs.  The
// lock lasts until the listing is closed.
//
// An earlier run's listing is written over in place and cut to the new
// text's length only when the listing is closed.  Emptying it first costs
// far more than a small run: the file system frees its blocks at once and,
// seeing a file emptied and rewritten, pushes the new text to the disk
// when it is closed.  A run that is killed outright (a signal that cannot
// be caught) may therefore leave the older text's end after its own.
std::FILE* open_listing(const std::string& listingPath, const std::string& analysisPath, bool& refused);
// Writes out what is buffered, cuts a regular file at the end of the run's
// text, and closes it; false when any of that failed or the stream had an
// error before.
bool close_listing(std::FILE* listing);
