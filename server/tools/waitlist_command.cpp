// qzv-server waitlist and raise-capacity: a section's waiting list as the
// promotion walks it, and more seats for a section, handed to its waiting
// students in the same transaction.
#include <iostream>
#include <memory>

#include "server/catalog/context.h"
#include "server/procs/registration_waitlist.h"
#include "server/store/connection.h"
#include "server/store/datetime_text.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

// One struct serves both subcommands' options and callbacks; only raise-capacity reads to.
struct WaitlistOptions {
  std::string db, section;
  int64_t to = 0;
};

// Turns procs::reg state codes into the words printed: kPromoted shows as "registered", and any
// code other than kWaiting and kPromoted shows as "ended".
const char* stateName(int64_t s) {
  switch (s) {
    case procs::reg::kWaiting:
      return "waiting";
    case procs::reg::kPromoted:
      return "registered";
    default:
      return "ended";
  }
}

// Takes its argument by value and turns tabs and line breaks into spaces, so a reason stays inside
// one tab-separated row.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

// Both commands need the waiting-list tables; neither migrates.
bool schemaReady(store::Database& db, const char* command) {
  // Prints why to standard error; a schema newer than latestSchemaVersion passes.
  if (int v = store::schemaVersion(db); v < store::latestSchemaVersion()) {
    std::cerr << command << ": the database is at schema version " << v << " (this server knows "
              << store::latestSchemaVersion() << "); run qzv-server serve or migrate on it once first\n";
    return false;
  }
  return true;
}

}  // namespace

// Prints the section name with seats taken as sl/slMax, a tab-separated header, then one row per
// entry in the order waitingList returns them, then the totals. Always returns 0; failures surface
// as exceptions.
int printWaitingList(store::Database& db, const std::string& section, std::ostream& out) {
  procs::reg::SectionWaitingList l = procs::reg::waitingList(db, section);
  out << l.tenLopHP << ": " << l.sl << "/" << l.slMax << " seats taken\n";
  out << "ThuTu\tMaSV\tHoTen\tTrangThai\tNgayInsert\tLyDo\n";
  int waiting = 0;
  for (const auto& e : l.entries) {
    // A place of zero or less prints as an empty field. The closing count includes only kWaiting
    // entries, so two waiting and three registered or ended give "(2 waiting, 5 rows in all)".
    out << (e.place > 0 ? std::to_string(e.place) : "") << '\t' << e.maSV << '\t' << e.name << '\t'
        << stateName(e.state) << '\t' << store::dateTimeText(e.joined).substr(0, 19) << '\t' << oneLine(e.reason)
        << '\n';
    if (e.state == procs::reg::kWaiting) ++waiting;
  }
  out << "(" << waiting << " waiting, " << l.entries.size() << " rows in all)\n";
  return 0;
}

void addWaitlist(CLI::App& app, int* exitCode) {
  auto opt = std::make_shared<WaitlistOptions>();
  auto* show = app.add_subcommand("waitlist",
                                  "Show a section's waiting list in place order: student, state (waiting, "
                                  "registered, ended) and the reason kept when a seat passed the student by");
  show->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...")->required();
  show->add_option("--section", opt->section, "Section code (TenLopHP)")->required();
  // Each callback reports to standard error under its own command name and sets *exitCode to 1 on
  // a refused schema or any exception.
  show->callback([opt, exitCode] {
    try {
      std::unique_ptr<store::Database> db = store::openDatabase(opt->db);
      if (!schemaReady(*db, "waitlist")) {
        *exitCode = 1;
        return;
      }
      *exitCode = printWaitingList(*db, opt->section, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "waitlist: " << e.what() << "\n";
      *exitCode = 1;
    }
  });

  auto* raise = app.add_subcommand("raise-capacity",
                                   "Raise a section's capacity; the new seats go to its waiting students in place "
                                   "order (those who may still register), in the same transaction");
  raise->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...")->required();
  raise->add_option("--section", opt->section, "Section code (TenLopHP)")->required();
  // No range check is made here; the value goes to raiseCapacity unchanged.
  raise->add_option("--to", opt->to, "New capacity, above the current one")->required();
  raise->callback([opt, exitCode] {
    try {
      std::unique_ptr<store::Database> db = store::openDatabase(opt->db);
      if (!schemaReady(*db, "raise-capacity")) {
        *exitCode = 1;
        return;
      }
      // raiseCapacity gets the system clock's time; after its counts are printed, the list is read
      // again, so the states shown are those after the raise.
      auto r = procs::reg::raiseCapacity(*db, opt->section, opt->to, catalog::systemNow());
      std::cout << opt->section << ": capacity " << r.oldMax << " -> " << r.newMax << ", " << r.promoted
                << " registered from the waiting list\n";
      *exitCode = printWaitingList(*db, opt->section, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "raise-capacity: " << e.what() << "\n";
      *exitCode = 1;
    }
  });
}

}  // namespace qzv::tools
