#pragma once
// qzv-server query: one client statement through the session pipeline,
// printed as a table. Answers "what does the client see?".

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>

#include "server/catalog/catalog.h"

namespace qzv::tools {

// Runs `statement` as a session of student `as` (password treated as
// verified) and prints columns then rows to `out`, or the error text to
// `err`. Answers the exit code: 0 or 1.
int runQuery(store::Database& db, const catalog::Catalog& catalog, const std::string& as, const std::string& statement,
             std::ostream& out, std::ostream& err, bool anyStatement = false);

void addQuery(CLI::App& app, int* exitCode);

}  // namespace qzv::tools
