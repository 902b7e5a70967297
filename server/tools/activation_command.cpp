// qzv-server activation-codes: codes the faculty hands to students who
// have no mailbox on record, so that they can leave the initial password.
// A code is printed once and stored only as an Argon2id hash.
#include <openssl/rand.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "server/catalog/context.h"
#include "server/procs/result.h"
#include "server/sql/convert.h"
#include "server/store/datetime_text.h"
#include "server/store/password_hash.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

// Option values the activation-codes callback reads after parsing; `days` keeps 14 unless --days
// is given, and issueActivationCodes checks its range.
struct ActivationOptions {
  std::string db;
  std::vector<std::string> students, classes;
  int days = 14;
};

// Twelve upper-case hexadecimal digits: what the client's code box takes.
std::string newActivationCode() {
  static const char* hex = "0123456789ABCDEF";
  unsigned char b[6];
  // RAND_bytes returns 1 only on success; on failure no code is made, since a predictable code
  // would be worse than none.
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random source");
  std::string out;
  // Each byte gives two digits, high nibble then low nibble, so 6 bytes make 12 characters; for
  // example byte 0xA7 gives "A7".
  for (unsigned char c : b) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

}  // namespace

// Reads the named students in one read call, makes codes and their hashes outside any transaction,
// then stores them all in one write call. Returns the plain codes, which exist nowhere else
// afterwards. Students whose PassHash is set, unknown codes and empty classes are reported through
// `skipped` when it is non-null.
std::vector<ActivationCode> issueActivationCodes(store::Database& db, const std::vector<std::string>& students,
                                                 const std::vector<std::string>& classes, int days,
                                                 const DateTime& now, std::vector<std::string>* skipped) {
  // The range is checked before the database is touched, so a bad --days leaves nothing half done.
  if (days < 1 || days > 90) throw std::invalid_argument("--days must be between 1 and 90");
  struct Who {
    std::string maSV, name, lop;
    bool initial;
  };
  std::vector<Who> who;
  db.read([&](store::Connection& c) {
    auto add = [&](const ResultSet& r) {
      for (const Row& row : r.rows)
        who.push_back({procs::toText(row[0]), procs::toText(row[1]), procs::toText(row[2]), row[3].isNull()});
    };
    // The trailing space lets each query append its WHERE clause directly.
    const char* cols = R"(SELECT "MaSV", "HoLot" || ' ' || "Ten", "MaLop", "PassHash" FROM "SinhVien" )";
    for (const auto& s : students) {
      ResultSet r = procs::rawQuery(c, std::string(cols) + R"(WHERE "MaSV" = ?)", {Value::text(s)});
      // An empty result is still passed to `add`, which then adds nothing; only the skipped note
      // marks it.
      if (r.rows.empty() && skipped) skipped->push_back(s + ": no such student");
      add(r);
    }
    for (const auto& l : classes) {
      ResultSet r = procs::rawQuery(c, std::string(cols) + R"(WHERE "MaLop" = ? ORDER BY "MaSV")", {Value::text(l)});
      if (r.rows.empty() && skipped) skipped->push_back(l + ": no students in this class");
      add(r);
    }
  });
  std::vector<ActivationCode> issued;
  std::vector<std::string> hashes;
  // Argon2id hashing is done here, before the write call, so the write transaction only runs SQL.
  // `hashes[i]` belongs to `issued[i]`; both vectors grow together.
  for (const Who& w : who) {
    if (!w.initial) {
      if (skipped) skipped->push_back(w.maSV + ": already left the initial password");
      continue;
    }
    // Expiry is now plus days × 86400 seconds, computed in 64 bits; for example 14 days gives
    // 1,209,600 seconds.
    ActivationCode a{w.maSV, w.name, w.lop, newActivationCode(), store::plusSeconds(now, int64_t{86400} * days)};
    hashes.push_back(store::hashPassword(a.code));
    issued.push_back(std::move(a));
  }
  db.write([&](store::Connection& c) {
    // For each student the UPDATE runs before the INSERT, so the new row is the only unused code
    // left for that student.
    for (size_t i = 0; i < issued.size(); ++i) {
      // The newest code replaces the student's earlier ones.
      procs::execute(c, R"(UPDATE "MaKichHoat" SET "DaDung" = ? WHERE "MaSV" = ? AND "DaDung" = ?)",
                     {Value::boolean(true), Value::text(issued[i].maSV), Value::boolean(false)});
      // Every new code starts unused with zero tries, and "qzv-server" is recorded as its creator.
      procs::execute(c,
                     R"(INSERT INTO "MaKichHoat" ("MaSV", "CodeHash", "HetHan", "DaDung", "SoLanThu", "NgayInsert",
                                                  "NguoiTao") VALUES (?, ?, ?, ?, ?, ?, ?))",
                     {Value::text(issued[i].maSV), Value::text(hashes[i]), Value::dateTime(issued[i].expires),
                      Value::boolean(false), Value::integer(0), Value::dateTime(now), Value::text("qzv-server")});
    }
  });
  return issued;
}

// Registers the subcommand. Its callback needs a student or a class, opens and migrates the
// database, issues the codes, prints them tab-separated on stdout and reports skips on stderr.
void addActivationCodes(CLI::App& app, int* exitCode) {
  auto opt = std::make_shared<ActivationOptions>();
  auto* cmd = app.add_subcommand(
      "activation-codes",
      "Issue first-password activation codes for students still on the initial password (for those with no "
      "e-mail address on record): prints each code once; only a hash is kept. A new code replaces the earlier ones");
  cmd->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...")->required();
  cmd->add_option("--student", opt->students, "Student code (repeatable)");
  cmd->add_option("--class", opt->classes, "Class code, MaLop: every student of the class (repeatable)");
  cmd->add_option("--days", opt->days, "Days a code stays valid (1-90, default 14)");
  cmd->callback([opt, exitCode] {
    try {
      if (opt->students.empty() && opt->classes.empty()) throw std::invalid_argument("name --student or --class");
      auto db = store::openDatabase(opt->db);
      // Migrating first makes sure the activation table exists even in a database no server has
      // started on.
      store::migrate(*db);
      std::vector<std::string> skipped;
      auto codes = issueActivationCodes(*db, opt->students, opt->classes, opt->days, catalog::systemNow(), &skipped);
      std::cout << "MaSV\tHoTen\tMaLop\tMaKichHoat\tHetHan\n";
      for (const auto& a : codes)
        std::cout << a.maSV << '\t' << a.name << '\t' << a.lop << '\t' << a.code << '\t'
                  << store::dateTimeText(a.expires).substr(0, 16) << '\n';
      for (const auto& s : skipped) std::cerr << "activation-codes: skipped " << s << '\n';
      // The exit code is 1 when no code was issued, even if nothing failed, so a script can tell
      // that nothing happened.
      std::cerr << "activation-codes: " << codes.size() << " code(s) issued\n";
      *exitCode = codes.empty() ? 1 : 0;
    } catch (const std::exception& e) {
      std::cerr << "activation-codes: " << e.what() << "\n";
      *exitCode = 1;
    }
  });
}

}  // namespace qzv::tools
