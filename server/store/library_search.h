#pragma once
// The library catalogue's search table TV_TraCuu: one row per title whose
// TraCuu holds its title, its authors and its copies' barcodes, each folded
// for searching (common/fold_text.h), separated by "|" (which folding never
// leaves in a text). A criterion matches its own part only: "%toan%|%|%"
// finds the word in the title, "%|%|%tv0012%" among the barcodes. On SQLite
// the table is FTS5 with the trigram tokenizer, on PostgreSQL it carries a
// pg_trgm GIN index: on both such a LIKE is answered from the index, not by
// reading the catalogue. One LIKE on one column, because SQLite 3.40's
// trigram tables can crash on several LIKE terms of which one is "%%".

#include "server/store/connection.h"

#include <string>

namespace qzv::store {

inline constexpr char kSearchSeparator[] = "|";

// The TraCuu text of one title, and the LIKE pattern of one search.
std::string searchText(const std::string& title, const std::string& authors, const std::string& barcodes);
std::string searchPattern(const std::string& title, const std::string& authors, const std::string& barcode);

// Drops and makes the search table (empty).
void createLibrarySearch(Connection& c);
// Fills it again from TV_DauSach and TV_Cuon; call after the catalogue
// changes.
void rebuildLibrarySearch(Connection& c);

}  // namespace qzv::store
