// Schema description and migrations on every backend.

#include <gtest/gtest.h>

#include <set>

#include "server/store/support/backends.h"
#include "server/store/dialect.h"
#include "server/store/schema.h"

namespace qzv::store {
namespace {

using testing::dialectName;

// Faults in the description that the databases would only report at the
// first use, or never (SQLite accepts foreign keys to unknown tables).
TEST(SchemaDescription, IsConsistent) {
  // seen holds the names of tables already walked, including the current one. A repeated name
  // fails the insert, and a foreign key passes only when its target comes earlier or is the table
  // itself.
  std::set<std::string> seen;
  for (const auto& t : universitySchema()) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(seen.insert(t.name).second) << "table twice";
    std::set<std::string> cols;
    // cols holds only this table's columns, so the lambda below checks each unique, index, partial
    // and foreign-key column against the table that declares it.
    for (const auto& c : t.columns) EXPECT_TRUE(cols.insert(c.name).second) << "column twice: " << c.name;
    auto has = [&](const std::vector<std::string>& names) {
      for (const auto& n : names) EXPECT_TRUE(cols.count(n)) << "no column " << n;
    };
    for (const auto& u : t.uniques) has(u);
    for (const auto& i : t.indexes) has(i);
    for (const auto& pu : t.partialUniques) has(pu.columns);
    for (const auto& pi : t.partialIndexes) has(pi.columns);
    for (const auto& fk : t.foreignKeys) {
      has(fk.columns);
      const TableSchema* ref = findTable(fk.table);
      // ASSERT ends the whole test at the first unknown target, because ref would be dereferenced
      // next.
      ASSERT_NE(ref, nullptr) << fk.table;
      EXPECT_TRUE(seen.count(ref->name)) << fk.table << " must come first";
      // Referenced columns are looked up on the target table, not on the table declaring the key.
      for (const auto& rc : fk.refColumns) EXPECT_NE(ref->column(rc), nullptr) << fk.table << "." << rc;
    }
  }
}

TEST(SchemaDescription, KeepsNoPasswordTheClientCouldRead) {
  const TableSchema* sv = findTable("sinhvien");
  ASSERT_NE(sv, nullptr);
  // The check is both ways: the plain Pass column must be absent and PassHash present. The listed
  // columns must still be described.
  EXPECT_EQ(sv->column("Pass"), nullptr);
  ASSERT_NE(sv->column("PassHash"), nullptr);
  for (const char* c : {"HoLot", "Ten", "NgaySinh", "SVXN", "NLTA", "TBCTL", "EMail1", "DCTamTru", "NgayDKTamTru",
                        "ACE", "CacCon", "VCSau75", "LyDoTTCD", "TaiKhoan_ChiNhanh"})
    EXPECT_NE(sv->column(c), nullptr) << c;
}

// Each test takes a Dialect and opens its own empty database through QZV_FRESH_DB.
class MigrateTest : public ::testing::TestWithParam<Dialect> {};

TEST_P(MigrateTest, CreatesEveryTableOnceAndIsIdempotent) {
  QZV_FRESH_DB(db, GetParam());
  // An unmigrated database reports version 0. The second migrate must change nothing, so the
  // version still equals the latest.
  EXPECT_EQ(schemaVersion(*db), 0);
  migrate(*db);
  migrate(*db);
  EXPECT_EQ(schemaVersion(*db), latestSchemaVersion());
  // A database from a newer server is refused, never downgraded.
  db->write([](Connection& c) {
    // One SchemaVersion row above the latest makes this look like a newer server's database.
    c.execute(bindMarkers(c.dialect(), "INSERT INTO \"SchemaVersion\" VALUES (?, 'later')"),
              {Value::integer(latestSchemaVersion() + 1)});
  });
  EXPECT_THROW(migrate(*db), StoreError);
  // The extra row is removed so the count below sees one row per version, 1 through
  // latestSchemaVersion().
  db->write([](Connection& c) {
    c.execute(bindMarkers(c.dialect(), "DELETE FROM \"SchemaVersion\" WHERE \"Version\" > ?"),
              {Value::integer(latestSchemaVersion())});
  });
  db->read([&](Connection& c) {
    EXPECT_EQ(c.query("SELECT count(*) FROM \"SchemaVersion\"").rows[0][0], Value::integer(latestSchemaVersion()));
    for (const auto& t : universitySchema()) {
      std::string cols;
      // Builds a list such as "A", "B". The WHERE 1 = 0 returns no rows, but the backend must
      // still resolve every named column.
      for (const auto& col : t.columns) cols += (cols.empty() ? "" : ", ") + quoteIdentifier(col.name);
      // Every described column exists under its exact name.
      EXPECT_NO_THROW(c.query("SELECT " + cols + " FROM " + quoteIdentifier(t.name) + " WHERE 1 = 0")) << t.name;
    }
  });
}

TEST_P(MigrateTest, ConstraintsGuardTheData) {
  QZV_FRESH_DB(db, GetParam());
  migrate(*db);
  auto run = [&](const std::string& sql, std::vector<Value> params = {}) {
    db->write([&](Connection& c) { c.execute(bindMarkers(c.dialect(), sql), params); });
  };
  // Parent rows come first so the section's foreign keys to DonVi, HocPhan and HocKy_Namhoc hold.
  // The section's SLMax is 2.
  run("INSERT INTO \"DonVi\" (\"MaDV\", \"TenDonVi\") VALUES ('CNTT', 'Khoa CNTT')");
  run("INSERT INTO \"HocPhan\" (\"MaHP\", \"TenHP\", \"SoTC\") VALUES ('INF101', 'Tin học', 3)");
  run("INSERT INTO \"HocKy_Namhoc\" VALUES (2026, 1, 2027, ?, ?)",
      {Value::dateTime({2026, 9, 1}), Value::dateTime({2027, 1, 15})});
  run("INSERT INTO \"LopHocPhan\" (\"TenLopHP\", \"MaHP\", \"NamHoc\", \"HocKy\", \"SLMax\") VALUES "
      "('INF101.01', 'INF101', 2026, 1, 2)");
  // The enrolled count can never pass the capacity, whatever the procedure does.
  EXPECT_THROW(run("UPDATE \"LopHocPhan\" SET \"SL\" = 3"), StoreError);
  // A TrangThai of 5 is refused as well.
  EXPECT_THROW(run("UPDATE \"LopHocPhan\" SET \"TrangThai\" = 5"), StoreError);
  // Foreign keys are on.
  EXPECT_THROW(run("INSERT INTO \"LopHocPhan\" (\"TenLopHP\", \"MaHP\", \"NamHoc\", \"HocKy\", \"SLMax\") VALUES "
                   "('X.01', 'NOPE', 2026, 1, 2)"),
               StoreError);
}

TEST_P(MigrateTest, IdentityColumnsNumberNewRows) {
  QZV_FRESH_DB(db, GetParam());
  migrate(*db);
  db->write([](Connection& c) {
    // On a freshly migrated database, Audit's first two rows get ids 1 and 2.
    for (int64_t expected : {1, 2}) {
      c.execute(bindMarkers(c.dialect(), "INSERT INTO \"Audit\" (\"ThoiDiem\", \"LoaiLenh\") VALUES (?, ?)"),
                {Value::dateTime({2026, 12, 12, 8}), Value::text("Exec")});
      EXPECT_EQ(c.lastInsertId(), expected);
    }
  });
}

// A database of the release before the add's check indexes gains them,
// and loses the one-column timetable index they make redundant.
TEST_P(MigrateTest, AnEarlierDatabaseGainsTheCheckIndexes) {
  QZV_FRESH_DB(db, GetParam());
  migrate(*db);
  // These are the three indexes the later release adds, per table.
  const std::vector<std::pair<std::string, std::string>> added = {
      {"DangKy", "ix_DangKy_MaSV_NamHoc_HocKy_KeHoachID_MaHP_Where"},
      {"HocPhi", "ix_HocPhi_MaSV_NamHoc_HocKy_Where"},
      {"LichHoc", "ix_LichHoc_KeHoachID_TuanID_Thu_TietBD_SoTiet"}};
  // Collects a table's index names from the backend catalog: sqlite_master on SQLite, pg_indexes
  // in the current schema on PostgreSQL.
  auto indexes = [&](const std::string& table) {
    std::set<std::string> names;
    db->read([&](Connection& c) {
      const std::string sql = c.dialect() == Dialect::Sqlite
                                  ? "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"
                                  : "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                    "AND tablename = ?";
      for (const auto& r : c.query(bindMarkers(c.dialect(), sql), {Value::text(table)}).rows)
        names.insert(r[0].asText());
    });
    return names;
  };
  // Dropping the added indexes, restoring the one-column LichHoc index and deleting versions 12
  // and up gives the earlier shape. migrate then reapplies every step from 12 on.
  db->write([&](Connection& c) {
    for (const auto& [table, index] : added) c.executeScript("DROP INDEX " + quoteIdentifier(index));
    c.executeScript(R"(CREATE INDEX "ix_LichHoc_KeHoachID" ON "LichHoc" ("KeHoachID"))");
    c.execute("DELETE FROM \"SchemaVersion\" WHERE \"Version\" >= 12");
  });
  migrate(*db);
  EXPECT_EQ(schemaVersion(*db), latestSchemaVersion());
  for (const auto& [table, index] : added) EXPECT_TRUE(indexes(table).count(index)) << index;
  // The rerun must also drop the one-column index.
  EXPECT_FALSE(indexes("LichHoc").count("ix_LichHoc_KeHoachID"));
}

// Every MigrateTest runs on both SQLite and PostgreSQL, with instances named by dialectName.
INSTANTIATE_TEST_SUITE_P(Backends, MigrateTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres), dialectName);

}  // namespace
}  // namespace qzv::store
