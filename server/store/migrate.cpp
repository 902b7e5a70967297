#include <functional>
#include <vector>

#include "server/store/connection.h"
#include "server/store/ddl.h"
#include "server/store/dialect.h"
#include "server/store/library_search.h"
#include "server/store/schema.h"

namespace qzv::store {
namespace {

struct Migration {
  int version;
  std::function<void(Connection&)> apply;
};

void createAll(Connection& c) {
  for (const auto& t : universitySchema())
    for (const auto& sql : createTableStatements(c.dialect(), t)) c.executeScript(sql);
}

// Version 2: the recovery codes and the outbox in their working form. Nothing
// wrote to either table before, so they are made again from the description.
void recreateMailTables(Connection& c) {
  for (const char* name : {"OneTimeCode", "Outbox"}) {
    c.executeScript("DROP TABLE IF EXISTS " + quoteIdentifier(name));
    for (const auto& sql : createTableStatements(c.dialect(), *findTable(name))) c.executeScript(sql);
  }
}

bool hasColumn(Connection& c, const std::string& table, const std::string& column) {
  if (c.dialect() == Dialect::Sqlite) {
    auto rs = c.query("SELECT count(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'");
    return rs.rows.at(0).at(0).asInteger() > 0;
  }
  auto rs = c.query("SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() AND "
                    "table_name = $1 AND column_name = $2",
                    {Value::text(table), Value::text(column)});
  return rs.rows.at(0).at(0).asInteger() > 0;
}

// Version 3: what the session limits and the wrong-password counts need.
// Version 1 creates the schema as this server describes it, so only what
// an older database lacks is added.
void addSessionLimitsAndPasswordCounts(Connection& c) {
  for (const char* column : {"MaSVDaMo", "DiaChi"})
    if (!hasColumn(c, "Session", column))
      c.executeScript("ALTER TABLE \"Session\" ADD COLUMN " + quoteIdentifier(column) + " text");
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("MatKhauSai"))) c.executeScript(sql);
}

// Version 4: the session's mark of the password text it last verified.
void addSessionVerifiedMark(Connection& c) {
  if (!hasColumn(c, "Session", "DaKiemTra")) c.executeScript("ALTER TABLE \"Session\" ADD COLUMN \"DaKiemTra\" text");
}

// Version 5: the English test's slots with their seats.
void addEnglishTestSlots(Connection& c) {
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("LichThiNLTA"))) c.executeScript(sql);
}

// Version 6: the library catalogue's search table, filled from the titles
// already there.
void addLibrarySearch(Connection& c) {
  createLibrarySearch(c);
  rebuildLibrarySearch(c);
}

// Version 7: the SHA-256 of each version's program file, announced with the
// version check.
void addClientVersionHash(Connection& c) {
  if (!hasColumn(c, "ClientVersion", "SHA256")) c.executeScript("ALTER TABLE \"ClientVersion\" ADD COLUMN \"SHA256\" text");
}

// Version 8: the research catalogue's section name and item number beside
// each item, and the form templates by code.
void addResearchCatalogueAndTemplates(Connection& c) {
  for (const char* column : {"TenDM", "Muc"})
    if (!hasColumn(c, "KHDanhMuc", column))
      c.executeScript("ALTER TABLE \"KHDanhMuc\" ADD COLUMN " + quoteIdentifier(column) + " text");
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("KHQuiTrinhBieuMau"))) c.executeScript(sql);
}

// Version 9: the first password needs proof from the mailbox or the
// faculty: activation codes, and the transport address the code limits count.
void addFirstPasswordProof(Connection& c) {
  if (!hasColumn(c, "OneTimeCode", "DiaChi")) {
    c.executeScript("ALTER TABLE \"OneTimeCode\" ADD COLUMN \"DiaChi\" text");
    c.executeScript("CREATE INDEX IF NOT EXISTS \"ix_OneTimeCode_DiaChi_NgayInsert\" ON \"OneTimeCode\" "
                    "(\"DiaChi\", \"NgayInsert\")");
  }
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("MaKichHoat"))) c.executeScript(sql);
}

// Version 10: per-address counts shared by every server process on the
// database (sessions opened, refusals, student records opened).
void addAddressCounts(Connection& c) {
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("DiaChiDem"))) c.executeScript(sql);
}

// Version 11: waiting lists of full sections, and how many sections one
// student may wait for.
void addWaitingLists(Connection& c) {
  if (!hasColumn(c, "HeThong", "ChoToiDa"))
    c.executeScript(std::string("ALTER TABLE \"HeThong\" ADD COLUMN \"ChoToiDa\" ") +
                    (c.dialect() == Dialect::Postgres ? "bigint" : "INTEGER") + " NOT NULL DEFAULT 3");
  for (const auto& sql : createTableStatements(c.dialect(), *findTable("DangKyCho"))) c.executeScript(sql);
}

// Version 12: indexes for the add's checks (a student's live sections of
// the term, fees still owed, the timetable-clash check from the index
// alone); the one-column timetable index is a prefix of the new one.
void addRegistrationCheckIndexes(Connection& c) {
  for (const char* name : {"DangKy", "HocPhi", "LichHoc"})
    for (const auto& sql : createTableStatements(c.dialect(), *findTable(name)))
      if (sql.rfind("CREATE INDEX", 0) == 0) c.executeScript(sql);
  c.executeScript("DROP INDEX IF EXISTS \"ix_LichHoc_KeHoachID\"");
}

// Version 13: a mailed code allows a few wrong tries, counted on its row.
void addCodeWrongTries(Connection& c) {
  if (!hasColumn(c, "OneTimeCode", "SoLanSai"))
    c.executeScript(std::string("ALTER TABLE \"OneTimeCode\" ADD COLUMN \"SoLanSai\" ") +
                    (c.dialect() == Dialect::Postgres ? "bigint" : "INTEGER") + " NOT NULL DEFAULT 0");
}

// Append-only: a released version is never edited, a change is a new entry.
const std::vector<Migration>& migrations() {
  static const std::vector<Migration> list = {
      {1, createAll},
      {2, recreateMailTables},
      {3, addSessionLimitsAndPasswordCounts},
      {4, addSessionVerifiedMark},
      {5, addEnglishTestSlots},
      {6, addLibrarySearch},
      {7, addClientVersionHash},
      {8, addResearchCatalogueAndTemplates},
      {9, addFirstPasswordProof},
      {10, addAddressCounts},
      {11, addWaitingLists},
      {12, addRegistrationCheckIndexes},
      {13, addCodeWrongTries},
  };
  return list;
}

}  // namespace

int schemaVersion(Database& db) {
  int v = 0;
  db.read([&](Connection& c) {
    auto probe = c.dialect() == Dialect::Sqlite
                     ? c.query("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='SchemaVersion'")
                     : c.query("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                               "AND table_name = 'SchemaVersion'");
    if (probe.rows.at(0).at(0).asInteger() == 0) return;
    auto rs = c.query("SELECT max(\"Version\") FROM \"SchemaVersion\"");
    if (!rs.rows.empty() && !rs.rows[0][0].isNull()) v = static_cast<int>(rs.rows[0][0].asInteger());
  });
  return v;
}

void migrate(Database& db) {
  db.write([](Connection& c) {
    // Two servers starting at once on one PostgreSQL database take turns.
    if (c.dialect() == Dialect::Postgres) c.query("SELECT pg_advisory_xact_lock(4242001)");
    c.executeScript(std::string("CREATE TABLE IF NOT EXISTS \"SchemaVersion\" (\"Version\" ") +
                    (c.dialect() == Dialect::Postgres ? "bigint" : "INTEGER") +
                    " PRIMARY KEY, \"AppliedAt\" text NOT NULL)");
    auto rs = c.query("SELECT max(\"Version\") FROM \"SchemaVersion\"");
    int current = rs.rows.empty() || rs.rows[0][0].isNull() ? 0 : static_cast<int>(rs.rows[0][0].asInteger());
    if (current > latestSchemaVersion())
      throw StoreError(StoreError::Kind::Generic, "store: the database schema is version " + std::to_string(current) +
                                                      ", newer than this server knows (" +
                                                      std::to_string(latestSchemaVersion()) + ")");
    for (const auto& m : migrations()) {
      if (m.version <= current) continue;
      m.apply(c);
      c.execute("INSERT INTO \"SchemaVersion\" (\"Version\", \"AppliedAt\") VALUES (" +
                    paramMarker(c.dialect(), 1) + ", CURRENT_TIMESTAMP)",
                {Value::integer(m.version)});
    }
  });
}

void dropSchema(Database& db) {
  db.write([](Connection& c) {
    const auto& tables = universitySchema();
    bool pg = c.dialect() == Dialect::Postgres;
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
      c.executeScript("DROP TABLE IF EXISTS " + quoteIdentifier(it->name) + (pg ? " CASCADE" : ""));
    c.executeScript("DROP TABLE IF EXISTS \"TV_TraCuu\"");
    c.executeScript("DROP TABLE IF EXISTS \"SchemaVersion\"");
  });
}

int latestSchemaVersion() { return migrations().back().version; }

}  // namespace qzv::store
