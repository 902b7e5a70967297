#pragma once
// The library catalogue search through the whole server: one terminal
// session (nobody signed in, as on a library lookup computer) sends the
// search statement of the library tab with criteria drawn from what
// students type: title words with or without tone marks, an author's name,
// a barcode, or two criteria together.

#include <ostream>
#include <string>

namespace qzv::bench {

struct CatalogueOptions {
  std::string server = "127.0.0.1:3042";
  int searches = 1000;
  uint64_t seed = 1;
};

// Prints the latency percentiles and the rows answered; false when a
// search failed.
bool runCatalogueSearch(const CatalogueOptions& o, std::ostream& out);

}  // namespace qzv::bench
