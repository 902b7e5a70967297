// The demo university: reproducible, its demo accounts in their states,
// and big enough to matter.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "server/seed/seed.h"
#include "server/store/dialect.h"
#include "server/store/password_hash.h"
#include "server/store/schema.h"
#include "server/store/support/backends.h"

namespace qzv::seed {
namespace {

using store::Connection;
using store::Dialect;
using store::testing::dialectName;

// A Saturday inside the seeded registration window, matching the fixture's day.
const DateTime kToday{2026, 12, 12};

std::string sql(Connection& c, const std::string& text) { return store::bindMarkers(c.dialect(), text); }

// Every row of every table, in key order, as text: equal dumps mean equal data.
std::vector<std::string> dump(store::Database& db) {
  std::vector<std::string> out;
  // Columns are listed in schema order and rows sorted by the primary-key columns; a table without
  // a key is read in whatever order the query returns.
  db.read([&](Connection& c) {
    for (const auto& t : store::universitySchema()) {
      std::string cols, order;
      for (const auto& col : t.columns) {
        cols += (cols.empty() ? "" : ", ") + store::quoteIdentifier(col.name);
        if (col.primaryKey) order += (order.empty() ? "" : ", ") + store::quoteIdentifier(col.name);
      }
      auto rs = c.query("SELECT " + cols + " FROM " + store::quoteIdentifier(t.name) +
                        (order.empty() ? "" : " ORDER BY " + order));
      for (const auto& row : rs.rows) {
        std::string line = t.name;
        // Blob values also get their raw bytes appended, so two blobs with the same display text
        // still compare by content.
        for (const auto& v : row) line += "|" + displayText(v) + (v.type() == ValueType::Blob ? v.asBlob() : "");
        out.push_back(line);
      }
    }
  });
  return out;
}

class SeedTest : public ::testing::TestWithParam<Dialect> {};

// The same seed on two fresh databases must give identical dumps with more than 5000 rows; seed 8
// must give a different one.
TEST_P(SeedTest, SameSeedGivesSameRowsAndAnotherSeedDiffers) {
  SeedOptions o;
  o.students = 300;
  o.seed = 7;
  o.today = kToday;
  QZV_FRESH_DB(a, GetParam());
  store::migrate(*a);
  seedDemo(*a, o);
  QZV_FRESH_DB(b, GetParam());
  store::migrate(*b);
  seedDemo(*b, o);
  auto da = dump(*a);
  EXPECT_GT(da.size(), 5000u);
  EXPECT_TRUE(da == dump(*b));
  QZV_FRESH_DB(c, GetParam());
  store::migrate(*c);
  o.seed = 8;
  seedDemo(*c, o);
  EXPECT_FALSE(da == dump(*c));
}

TEST_P(SeedTest, DemoAccountsAreInTheirStates) {
  QZV_FRESH_DB(db, GetParam());
  store::migrate(*db);
  SeedOptions o;
  o.students = 120;
  o.today = kToday;
  auto report = seedDemo(*db, o);
  EXPECT_EQ(report.students, 120);
  EXPECT_TRUE(hasUniversityData(*db));
  db->read([&](Connection& c) {
    auto student = [&](const std::string& ma) {
      auto rs = c.query(sql(c, "SELECT \"PassHash\", \"SVXN\", \"NLTA\", \"NgaySinh\", "
                               "(SELECT count(*) FROM \"SinhVienNganh\" n WHERE n.\"MaSV\" = s.\"MaSV\") "
                               "FROM \"SinhVien\" s WHERE \"MaSV\" = ?"),
                        {Value::text(ma)});
      EXPECT_EQ(rs.rows.size(), 1u) << ma;
      return rs.rows.at(0);
    };
    for (const auto& a : demoAccounts()) {
      SCOPED_TRACE(a.maSV);
      Row r = student(a.maSV);
      // Accounts whose password equals their code have no stored hash; for the others the hash
      // accepts the password and rejects it with an extra "x".
      if (a.password == a.maSV) {
        EXPECT_TRUE(r[0].isNull());  // initial password
      } else {
        ASSERT_EQ(r[0].type(), ValueType::Text);
        EXPECT_TRUE(store::verifyPassword(r[0].asText(), a.password));
        EXPECT_FALSE(store::verifyPassword(r[0].asText(), a.password + "x"));
      }
    }
    // Index 4 is the number of "SinhVienNganh" rows, index 1 is "SVXN" and index 2 is "NLTA".
    EXPECT_EQ(student("21000004")[4], Value::integer(2));
    EXPECT_EQ(student("21000001")[4], Value::integer(1));
    EXPECT_EQ(student("21000005")[2], Value::integer(1));
    EXPECT_EQ(student("21000006")[1], Value::integer(1));
    EXPECT_EQ(student("21000007")[1], Value::integer(2));
    EXPECT_EQ(student("21000002")[1], Value::integer(0));
    // The date of birth to type at sign-in is the stored one.
    Row first = student("21000001");
    // Postgres returns the date as a date-time value, while SQLite returns it as the stored text.
    if (c.dialect() == Dialect::Postgres)
      EXPECT_EQ(first[3], Value::dateTime({2004, 9, 5}));
    else
      EXPECT_EQ(first[3], Value::text("2004-09-05 00:00:00.000"));

    // Registration is open today, and the first account can show every action.
    auto settings = c.query("SELECT \"BatDauDangKy\", \"KetThucDangKy\", \"HocKyDangKy\", \"NamHocDangKy\" FROM \"HeThong\"");
    ASSERT_EQ(settings.rows.size(), 1u);
    // Counts open sections of the registration term with a free seat; more than 20 are expected.
    auto open = c.query(sql(c, "SELECT count(*) FROM \"LopHocPhan\" WHERE \"HocKy\" = ? AND \"NamHoc\" = ? AND "
                               "\"TrangThai\" = 1 AND \"SL\" < \"SLMax\""),
                        {settings.rows[0][2], settings.rows[0][3]});
    EXPECT_GT(open.rows[0][0].asInteger(), 20);
    // At least one grade for 21000001 with a best mark below 4.
    auto failed = c.query("SELECT count(*) FROM \"BangDiem\" WHERE \"MaSV\" = '21000001' AND \"DiemMax\" < 4");
    EXPECT_GE(failed.rows[0][0].asInteger(), 1);
    auto dropable = c.query("SELECT count(*) FROM \"DangKy\" WHERE \"MaSV\" = '21000001' AND \"TrangThai\" = 1");
    EXPECT_EQ(dropable.rows[0][0], Value::integer(1));
    auto loans = c.query("SELECT count(*) FROM \"TV_MuonTra\" WHERE \"MaBD\" = '21000001' AND \"NgayGioTra\" IS NULL");
    EXPECT_GE(loans.rows[0][0].asInteger(), 1);
    // Research: approved, open, done and one under an expired notice.
    auto research = c.query("SELECT count(*) FROM \"KHDangKy\" WHERE \"MaSV\" = '21000001'");
    // ... and seven more carried on into proposals and projects in every state.
    EXPECT_EQ(research.rows[0][0], Value::integer(4 + 7));
    // Counters agree with the rows they count.
    auto mismatch = c.query("SELECT count(*) FROM \"LopHocPhan\" l WHERE \"SL\" <> (SELECT count(*) FROM \"DangKy\" d "
                            "WHERE d.\"KeHoachID\" = l.\"KeHoachID\" AND d.\"NgayDelete\" IS NULL)");
    // No section's "SL" may differ from its count of open "DangKy" rows.
    EXPECT_EQ(mismatch.rows[0][0], Value::integer(0));
  });
  // Rows added later get fresh ids on both backends.
  db->write([](Connection& c) {
    // Inserts without an explicit ID, so this fails if the seed left the identity generators
    // behind its rows.
    c.execute("INSERT INTO \"Audit\" (\"ThoiDiem\", \"LoaiLenh\") VALUES (CURRENT_TIMESTAMP, 'test')");
    c.execute(sql(c, "INSERT INTO \"DangKyHocHe\" (\"MaSV\", \"MaHP\", \"NamHoc\", \"Buoi\", \"NgayInsert\") "
                     "VALUES ('21000002', 'TOAN101', 2026, 2, ?)"),
              {Value::dateTime(kToday)});
  });
}

TEST_P(SeedTest, TwentyThousandStudents) {
  QZV_FRESH_DB(db, GetParam());
  store::migrate(*db);
  SeedOptions o;
  o.students = 20000;
  o.today = kToday;
  auto report = seedDemo(*db, o);
  // Measured, not asserted.
  std::printf("[ seed ] %s: %d students, %lld rows in %.2f s\n", GetParam() == Dialect::Sqlite ? "sqlite" : "postgres",
              report.students, static_cast<long long>(report.rows), report.seconds);
  db->read([](Connection& c) {
    EXPECT_EQ(c.query("SELECT count(*) FROM \"SinhVien\"").rows[0][0], Value::integer(20000));
    // Codes start at 21000001, so 20000 students end at 21020000.
    EXPECT_EQ(c.query("SELECT max(\"MaSV\") FROM \"SinhVien\"").rows[0][0], Value::text("21020000"));
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, SeedTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres), dialectName);

// Term boundaries and the year's turn are where the calendar can go wrong.
// HK1: 15 Aug - 14 Jan, HK2: 15 Jan - 14 Jun, summer: 15 Jun - 14 Aug; during
// the summer the term in progress is the HK2 just ended.
TEST(SeedCalendar, SeedsOnAnyDayOfTheYear) {
  struct T {
    int hocKy, namHoc;
  };
  // Expected terms for study, registration and the re-exam. Each `namHoc` is the first year; the
  // second year is always one more.
  struct Case {
    DateTime today;
    T study, registration, reexam;
    int summerYear;
  } cases[] = {
      {{2026, 1, 14}, {1, 2025}, {2, 2025}, {2, 2024}, 2025},
      {{2026, 1, 15}, {2, 2025}, {1, 2026}, {1, 2025}, 2025},
      {{2026, 6, 14}, {2, 2025}, {1, 2026}, {1, 2025}, 2025},
      {{2026, 6, 15}, {2, 2025}, {1, 2026}, {1, 2025}, 2025},
      {{2026, 8, 14}, {2, 2025}, {1, 2026}, {1, 2025}, 2025},
      {{2026, 8, 15}, {1, 2026}, {2, 2026}, {2, 2025}, 2026},
      {{2026, 12, 31}, {1, 2026}, {2, 2026}, {2, 2025}, 2026},
      {{2027, 1, 1}, {1, 2026}, {2, 2026}, {2, 2025}, 2026},
      {{2028, 2, 29}, {2, 2027}, {1, 2028}, {1, 2027}, 2027},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(displayText(Value::dateTime(c.today)));
    // A new in-memory SQLite database for each case, so the dates do not interfere with one
    // another.
    auto db = store::openDatabase("sqlite::memory:");
    store::migrate(*db);
    SeedOptions o;
    o.students = 30;
    o.today = c.today;
    ASSERT_NO_THROW(seedDemo(*db, o));
    db->read([&](Connection& c2) {
      auto he = c2.query("SELECT \"HocKy\", \"NamHoc1\", \"NamHoc2\", \"HocKyDangKy\", \"NamHocDangKy\", "
                         "\"NamHocDangKy2\", \"ThiHocKy\", \"ThiNamHoc\", \"ThiNamHoc2\", \"NamHocHe\", "
                         "\"NamHocHe2\" FROM \"HeThong\"");
      ASSERT_EQ(he.rows.size(), 1u);
      std::vector<int64_t> got;
      for (const Value& v : he.rows[0]) got.push_back(v.asInteger());
      // Expected values follow the settings row's column order. For example, 14/01/2026 is still
      // study term 1 of 2025, registration term 2 of 2025, re-exam term 2 of 2024 and summer 2025;
      // one day later each of these moves on.
      EXPECT_EQ(got, (std::vector<int64_t>{c.study.hocKy, c.study.namHoc, c.study.namHoc + 1, c.registration.hocKy,
                                           c.registration.namHoc, c.registration.namHoc + 1, c.reexam.hocKy,
                                           c.reexam.namHoc, c.reexam.namHoc + 1, c.summerYear, c.summerYear + 1}));
      // Registration is open today for sections of the term it names.
      auto rs = c2.query("SELECT count(*) FROM \"LopHocPhan\" l JOIN \"HeThong\" h ON l.\"HocKy\" = h.\"HocKyDangKy\" "
                         "AND l.\"NamHoc\" = h.\"NamHocDangKy\" WHERE l.\"TrangThai\" = 1");
      // At least one open section exists in the registration term named by the settings row.
      EXPECT_GT(rs.rows[0][0].asInteger(), 0);
    });
  }
}

}  // namespace
}  // namespace qzv::seed
