#include "bench/prepare.h"

#include <stdexcept>

#include "bench/rush.h"
#include "server/store/connection.h"
#include "server/store/password_hash.h"

namespace qzv::bench {

void prepareStudents(const PrepareOptions& o) {
  if (o.students <= 0) throw std::runtime_error("prepare: --students must be positive");
  if (o.password.empty()) throw std::runtime_error("prepare: an empty password cannot be signed in with");
  const std::string first = o.firstCode, last = studentCode(o.firstCode, o.students - 1);
  if (o.password == first || o.password == last)
    throw std::runtime_error("prepare: the password must differ from the student codes");
  // One hash for all: every hash costs tens of milliseconds by design, and a
  // bench database gains nothing from distinct salts. Each sign-in still
  // verifies against it with the full cost, which is what a rush measures.
  const std::string hash = store::hashPassword(o.password);
  auto db = store::openDatabase(o.db);
  const bool pg = db->dialect() == store::Dialect::Postgres;
  const std::string p1 = pg ? "$1" : "?", p2 = pg ? "$2" : "?", p3 = pg ? "$3" : "?";
  db->write([&](store::Connection& c) {
    ResultSet n = c.query("SELECT COUNT(*) FROM \"SinhVien\" WHERE \"MaSV\" >= " + p1 + " AND \"MaSV\" <= " + p2 +
                              " AND LENGTH(\"MaSV\") = " + p3,
                          {Value::text(first), Value::text(last), Value::integer(static_cast<int64_t>(first.size()))});
    const int64_t have = n.rows.at(0).at(0).asInteger();
    if (have != o.students)
      throw std::runtime_error("prepare: the database holds " + std::to_string(have) + " students from " + first +
                               " to " + last + ", not " + std::to_string(o.students) +
                               " (make it with qzv-server init-demo --students N)");
    // Earlier failed sign-ins would pause the password checks; clear them.
    c.execute("UPDATE \"SinhVien\" SET \"PassHash\" = " + p1 +
                  ", \"PassSaiLienTiep\" = 0, \"PassKhoaDen\" = NULL WHERE \"MaSV\" >= " + p2 + " AND \"MaSV\" <= " +
                  p3 + " AND LENGTH(\"MaSV\") = " + (pg ? "$4" : "?"),
              {Value::text(hash), Value::text(first), Value::text(last),
               Value::integer(static_cast<int64_t>(first.size()))});
  });
}

}  // namespace qzv::bench
