// The registry: lookups without regard to case, one namespace, exposure of
// tables, the built-in app-level functions and procedure arguments.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server/catalog/catalog.h"

namespace qzv::catalog {
namespace {

// Registration and app-level functions never touch the database.
class NoDatabase : public store::Database {
 public:
  // dialect() answers Sqlite so code that only asks for the dialect can proceed, while read() and
  // write() fail the test as soon as anything tries to reach the database.
  store::Dialect dialect() const override { return store::Dialect::Sqlite; }
  void read(const std::function<void(store::Connection&)>&) override { FAIL() << "database used"; }
  void write(const std::function<void(store::Connection&)>&) override { FAIL() << "database used"; }
};

// Every column is typed Text, and the names are moved out of the by-value vector; for example,
// table("Audit", {"ID"}) gives one Text column named ID.
store::TableSchema table(std::string name, std::vector<std::string> columns) {
  store::TableSchema t;
  t.name = std::move(name);
  for (auto& c : columns) t.columns.push_back({std::move(c), ValueType::Text});
  return t;
}

TEST(Catalog, LooksUpWithoutRegardToCaseInOneNamespace) {
  Catalog c;
  c.addProcedure({"SP_Insert_LopHP_SV", {}, [](ExecContext&, const Args&) { return ResultSet{}; }});
  c.addTableFunction({"FC_KQDK", {ParameterDef::required("MaSV", ValueType::Text)}, {"SELECT 1", {}}, {}});
  // The lookup lower-cases nothing in the result: the stored name keeps the spelling it was
  // registered with.
  EXPECT_EQ(c.procedure("sp_insert_lophp_sv")->name, "SP_Insert_LopHP_SV");
  EXPECT_NE(c.tableFunction("fc_kqdk"), nullptr);
  // Names share one namespace for uniqueness, but each lookup only finds its own kind, so a table
  // function's name gives null from procedure() and view().
  EXPECT_EQ(c.procedure("FC_KQDK"), nullptr);
  EXPECT_EQ(c.view("FC_KQDK"), nullptr);
  // One name, one object, whatever its kind.
  EXPECT_THROW(c.addView({"fc_kqdk", {}, {"SELECT 1", {}}, {}}), std::logic_error);
  // An entry whose callable is nullptr is refused with logic_error, just as a name already taken
  // by another kind is.
  EXPECT_THROW(c.addProcedure({"X", {}, nullptr}), std::logic_error);
  EXPECT_THROW(c.addScalarFunction({"Y", {}, ValueType::Text, std::nullopt, nullptr}), std::logic_error);
}

TEST(Catalog, OnlyListedTablesAreVisible) {
  Catalog c;
  std::vector<store::TableSchema> schema = {table("ThongBao", {"ID", "ThongBao"}), table("SinhVien", {"MaSV", "Pass"}),
                                            table("Audit", {"ID"})};
  // Only names in the list are exposed, matched against the schema without regard to case; a
  // listed name the schema lacks is passed over without an error.
  registerTables(c, schema, {"thongbao", "TableNotYetInSchema"});
  ASSERT_NE(c.table("THONGBAO"), nullptr);
  EXPECT_EQ(c.table("ThongBao")->columns.size(), 2u);
  EXPECT_EQ(c.table("SinhVien"), nullptr);
  EXPECT_EQ(c.table("Audit"), nullptr);
  // None of the names clientTables() hands out may match, in any case, the tables that hold
  // passwords, sessions, log-ons, the audit trail or outgoing mail.
  for (const auto& name : clientTables())
    for (const char* secret : {"SinhVien", "Session", "LogOn", "Audit", "Outbox"})
      EXPECT_FALSE(equalsIgnoreCase(name, secret)) << name;
}

TEST(Catalog, BodiesMayOverridePerDialect) {
  // The first text is the default; the map overrides it for one dialect, so Sqlite, having no
  // entry, falls back to "SELECT 1".
  SqlBody body{"SELECT 1", {{store::Dialect::Postgres, "SELECT 2"}}};
  EXPECT_EQ(body.forDialect(store::Dialect::Sqlite), "SELECT 1");
  EXPECT_EQ(body.forDialect(store::Dialect::Postgres), "SELECT 2");
}

TEST(Builtins, NewIdIsAFreshUpperCaseGuidAndGetDateTheServerClock) {
  Catalog c;
  registerBuiltins(c);
  NoDatabase db;
  SessionState s;
  ExecContext ctx(db, s);
  // A fixed clock set to the last millisecond of a day lets GETDATE's result be compared exactly
  // below.
  ctx.now = [] { return DateTime{2025, 2, 28, 23, 59, 59, 999}; };
  const auto* newId = c.scalarFunction("NEWID");
  ASSERT_NE(newId, nullptr);
  std::set<std::string> seen;
  // Fifty calls must each match the version-4 UUID layout in upper-case hex (version nibble 4,
  // variant 8, 9, A or B), and the set of size 50 proves no value repeats.
  for (int i = 0; i < 50; ++i) {
    std::string g = newId->app(ctx, {}).asText();
    EXPECT_TRUE(std::regex_match(g, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 50u);
  const auto* getDate = c.scalarFunction("getdate");
  ASSERT_NE(getDate, nullptr);
  EXPECT_EQ(getDate->returns, ValueType::DateTime);
  // GETDATE returns ctx.now, not the system clock, so the value set above comes back unchanged.
  EXPECT_EQ(getDate->app(ctx, {}), Value::dateTime({2025, 2, 28, 23, 59, 59, 999}));
}

TEST(Builtins, SystemClockIsLocalTime) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  DateTime now = systemNow();
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  // The minutes of the day are allowed to differ by one, because the two clock reads may straddle
  // a minute boundary (10:59 gives 659, 11:00 gives 660).
  EXPECT_NEAR(now.hour * 60 + now.minute, local.tm_hour * 60 + local.tm_min, 1);
}

TEST(Args, ReadByNameWithOrWithoutTheAt) {
  std::vector<ParameterDef> ps = {ParameterDef::required("MaSV", ValueType::Text),
                                  ParameterDef::optional("Loai", ValueType::Integer),
                                  ParameterDef::optional("Xong", ValueType::Boolean)};
  // Values bind to the definitions by position: SV0001 to MaSV, null to Loai, true to Xong.
  Args a(&ps, {Value::text("SV0001"), Value::null(), Value::boolean(true)});
  // Names match without regard to case, and a leading @ is ignored.
  EXPECT_EQ(a.text("@masv"), "SV0001");
  EXPECT_TRUE(a.isNull("Loai"));
  // A null integer reads as 0, so isNull() is the only way to tell it apart from a real zero.
  EXPECT_EQ(a.integer("Loai"), 0);
  EXPECT_TRUE(a.boolean("XONG"));
  // A name that matches no definition throws out_of_range.
  EXPECT_THROW(a["Khac"], std::out_of_range);
}

}  // namespace
}  // namespace qzv::catalog
