#pragma once
// A store on which every seat is taken just before a procedure's seat update
// runs, as when another writer commits between the procedure's check and its
// update. The real store serialises writes, so a rush never shows this: only
// the update's own condition keeps the seat count within capacity here.
#include <string>

#include "server/store/connection.h"
#include "server/store/dialect.h"

namespace qzv::test {

class SeatsTakenStore : public store::Database {
 public:
  // Seat updates are `UPDATE "table" SET "SL" = "SL" + 1 WHERE "key" = ? ...`.
  SeatsTakenStore(store::Database& db, std::string table, std::string key)
      : db_(db), table_(std::move(table)), key_(std::move(key)) {}

  store::Dialect dialect() const override { return db_.dialect(); }
  void read(const std::function<void(store::Connection&)>& work) override { db_.read(work); }
  void lookup(const std::function<void(store::Connection&)>& work) override { db_.lookup(work); }
  void write(const std::function<void(store::Connection&)>& work) override {
    db_.write([&](store::Connection& c) {
      Racing r(c, *this);
      work(r);
    });
  }

 private:
  class Racing : public store::Connection {
   public:
    Racing(store::Connection& c, const SeatsTakenStore& s) : c_(c), s_(s) {}
    store::Dialect dialect() const override { return c_.dialect(); }
    ResultSet query(const std::string& sql, const std::vector<Value>& params) override { return c_.query(sql, params); }
    int64_t execute(const std::string& sql, const std::vector<Value>& params) override {
      if (sql.find("UPDATE \"" + s_.table_ + "\" SET \"SL\" = \"SL\" + 1") != std::string::npos && !params.empty())
        c_.execute(store::bindMarkers(c_.dialect(), "UPDATE \"" + s_.table_ + "\" SET \"SL\" = \"SLMax\" WHERE \"" +
                                                        s_.key_ + "\" = ?"),
                   {params[0]});
      return c_.execute(sql, params);
    }
    int64_t lastInsertId() override { return c_.lastInsertId(); }
    void executeScript(const std::string& sql) override { c_.executeScript(sql); }

   private:
    store::Connection& c_;
    const SeatsTakenStore& s_;
  };

  store::Database& db_;
  std::string table_, key_;
};

}  // namespace qzv::test
