// listing_file.h - opening the listing: never over one of the run's
// inputs, and never while another run writes it.
#pragma once

#include <cstdio>
#include <string>

// Opens the listing for writing and locks it for the run; null, with the
// refusal reported and exit status 1 noted, when it cannot be opened, is
// one of the run's inputs or is locked by another run.  In the last two
// cases `refused` is set: the run must go no further, since its outputs
// would belong with another run's listing or replace its own inputs.  The
// lock lasts until the listing is closed.
std::FILE* open_listing(const std::string& listingPath, const std::string& analysisPath, bool& refused);
