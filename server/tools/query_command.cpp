/*
 * Runs one statement through the SQL engine under a session built to look like a student's
 * signed-in client, and prints the result as a text table. runQuery builds the SessionState and
 * ExecContext, runs sql::Engine over the catalog it is given, and passes the ResultSet to
 * printTable, which measures every cell through cellText before writing anything. addQuery
 * registers the subcommand, opens the database, builds a catalog holding the server objects, and
 * stores runQuery's 0 or 1 in the shared exit code.
 */
#include "server/tools/query_command.h"

#include <iostream>
#include <limits>
#include <memory>

#include "server/catalog/catalog.h"
#include "server/sql/convert.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"

namespace qzv::tools {
namespace {

// An empty as gives a session without a student.
struct QueryOptions {
  std::string db, as, statement;
  bool anyStatement = false;
};

// displayText of the value, with carriage return, line feed and tab turned into spaces.
std::string cellText(const Value& v) {
  std::string s = displayText(v);
  // One row per line: control characters would break the table.
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

// Works in two passes. First, each column's width becomes the larger of its header and its longest
// cell, counted with sql::characterCount rather than bytes. Then it prints the header, the dashes
// and the rows. Cells beyond the column count are dropped.
void printTable(const ResultSet& rs, std::ostream& out) {
  std::vector<std::size_t> width(rs.columns.size());
  std::vector<std::vector<std::string>> cells;
  for (std::size_t c = 0; c < rs.columns.size(); ++c) width[c] = sql::characterCount(rs.columns[c].name);
  for (const Row& r : rs.rows) {
    std::vector<std::string> line;
    for (std::size_t c = 0; c < r.size() && c < width.size(); ++c) {
      line.push_back(cellText(r[c]));
      width[c] = std::max(width[c], sql::characterCount(line.back()));
    }
    cells.push_back(std::move(line));
  }
  auto printLine = [&](const std::vector<std::string>& line) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (c) out << " | ";
      out << line[c];
      // The last column gets no padding, so lines end without spaces; with widths 4 and 6, cells
      // "ab" and "x" print "ab   | x".
      if (c + 1 < line.size()) out << std::string(width[c] - sql::characterCount(line[c]), ' ');
    }
    out << "\n";
  };
  std::vector<std::string> header;
  for (const auto& col : rs.columns) header.push_back(col.name);
  printLine(header);
  // Each column's width in dashes, joined by "-+-", which is as wide as the " | " between cells.
  for (std::size_t c = 0; c < width.size(); ++c) out << (c ? "-+-" : "") << std::string(width[c], '-');
  out << "\n";
  for (const auto& line : cells) printLine(line);
  out << "(" << rs.rows.size() << (rs.rows.size() == 1 ? " row)" : " rows)") << "\n";
}

}  // namespace

int runQuery(store::Database& db, const catalog::Catalog& catalog, const std::string& as, const std::string& statement,
             std::ostream& out, std::ostream& err, bool anyStatement) {
  catalog::SessionState session;
  // The token differs on every run because of newGuidText.
  session.token = "query-" + catalog::newGuidText();
  session.studentCode = as;
  // As the student's own signed-in client sees it; the logon matches no row.
  session.passwordVerified = !as.empty();
  // Without --as the password stays unverified and the logon id is 0; with it, the id is the
  // largest int64_t.
  session.logonId = as.empty() ? 0 : std::numeric_limits<int64_t>::max();
  session.machineLabel = "qzv-server query";
  catalog::ExecContext ctx(db, session);
  ctx.anyStatement = anyStatement;
  // Refusals reported by the engine go to err as "refused (kind): detail".
  ctx.auditRefusal = [&err](std::string_view kind, std::string_view detail) {
    err << "refused (" << kind << "): " << detail << "\n";
  };
  try {
    sql::Engine engine(catalog);
    // printTable runs only after engine.run returns, so a statement that throws leaves out
    // untouched, and its text goes to err with exit code 1.
    printTable(engine.run(statement, std::nullopt, ctx), out);
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

void addQuery(CLI::App& app, int* exitCode) {
  auto opt = std::make_shared<QueryOptions>();
  auto* cmd = app.add_subcommand("query",
                                 "Run one client statement as a session of a student would and print the "
                                 "result set (columns, then rows) or the error text");
  cmd->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...")->required();
  cmd->add_option("--as", opt->as, "Student code (MaSV) of the session; its password counts as verified");
  cmd->add_option("statement", opt->statement, "The statement text, exactly as the client sends it")->required();
  cmd->add_flag("--any-statement", opt->anyStatement,
                "Also run statements the client never sends (the server refuses them to clients)");
  cmd->callback([opt, exitCode] {
    std::unique_ptr<store::Database> db;
    try {
      // An open failure is reported here with a "query:" prefix; errors from runQuery carry no
      // prefix.
      db = store::openDatabase(opt->db);
    } catch (const std::exception& e) {
      std::cerr << "query: " << e.what() << "\n";
      *exitCode = 1;
      return;
    }
    catalog::Catalog catalog;
    catalog::registerServerObjects(catalog);
    *exitCode = runQuery(*db, catalog, opt->as, opt->statement, std::cout, std::cerr, opt->anyStatement);
  });
}

}  // namespace qzv::tools
