// qzv-server outbox: what the mail sender has done and has still to do.
// Bodies are never shown: a waiting message may carry a code or a password.
#include <iostream>
#include <memory>

#include "server/mail/outbox.h"
#include "server/store/connection.h"
#include "server/store/datetime_text.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

// limit defaults to 50 and goes to mail::listOutbox unchanged.
struct OutboxOptions {
  std::string db;
  int limit = 50;
};

// Keeps only the first 19 characters of store::dateTimeText and cuts whatever follows them.
std::string when(const DateTime& t) { return store::dateTimeText(t).substr(0, 19); }

}  // namespace

// Writes a tab-separated header, then one line per entry in the order listOutbox returns them,
// then a count; it always returns 0, so failures reach the caller only as exceptions.
int printOutbox(store::Database& db, int limit, std::ostream& out) {
  auto rows = mail::listOutbox(db, limit);
  out << "ID\tLoai\tMaSV\tDenEmail\tTieuDe\tTrangThai\tSoLanThu\tTaoLuc\tLanThuToi\tGuiLuc\tLoi\n";
  for (const auto& e : rows) {
    std::string error = e.error;
    // Only the error text is flattened: a tab or line break in it would split the row into extra
    // columns or lines.
    for (char& c : error)
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    // Next try is shown only for waiting messages and the send time only when sentAt is set; the
    // empty fields keep every row at eleven columns.
    out << e.id << '\t' << e.kind << '\t' << e.maSV << '\t' << e.to << '\t' << e.subject << '\t'
        << mail::stateName(e.state) << '\t' << e.attempts << '\t' << when(e.created) << '\t'
        << (e.state == mail::MailState::Waiting ? when(e.nextTry) : "") << '\t' << (e.sentAt ? when(*e.sentAt) : "")
        << '\t' << error << '\n';
  }
  // Only a count of exactly 1 takes the singular, so an empty outbox prints "(0 messages, newest
  // first)".
  out << "(" << rows.size() << (rows.size() == 1 ? " message" : " messages") << ", newest first)\n";
  return 0;
}

void addOutbox(CLI::App& app, int* exitCode) {
  auto opt = std::make_shared<OutboxOptions>();
  auto* cmd = app.add_subcommand("outbox",
                                 "List the mail outbox, newest first: recipient, subject, state, attempts, times "
                                 "and the last error (never the body)");
  cmd->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...")->required();
  cmd->add_option("--limit", opt->limit, "Most recent messages to list (default 50)");
  // Errors go to standard error and set *exitCode to 1 instead of escaping, so the caller reads
  // the result after parsing.
  cmd->callback([opt, exitCode] {
    try {
      std::unique_ptr<store::Database> db = store::openDatabase(opt->db);
      // A listing changes nothing, not even the schema.
      if (int v = store::schemaVersion(*db); v < store::latestSchemaVersion()) {
        // Only an older schema is refused, never migrated; a version at or above
        // latestSchemaVersion passes.
        std::cerr << "outbox: the database is at schema version " << v << " (this server knows "
                  << store::latestSchemaVersion() << "); run qzv-server serve on it once first\n";
        *exitCode = 1;
        return;
      }
      *exitCode = printOutbox(*db, opt->limit, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "outbox: " << e.what() << "\n";
      *exitCode = 1;
    }
  });
}

}  // namespace qzv::tools
