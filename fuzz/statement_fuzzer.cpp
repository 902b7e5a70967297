// Runs each input as one client batch through the whole statement path
// (lexer, parser, binder, evaluator, generator, procedures) against a small
// demo university in SQLite. The errors the pipeline answers by design are
// expected; anything else escaping, a crash or a sanitizer report is a
// finding.
//
// Input: the statement text; bytes after the first NUL, when there is one,
// are the blob the text names as ":para".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/net/backend.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/sql/error.h"
#include "server/store/connection.h"

namespace {

using namespace qzv;

// The day the demo's registration windows are placed around.
const DateTime kToday{2026, 12, 12, 0, 0, 0, 0};
const DateTime kNow{2026, 12, 12, 10, 0, 0, 0};
constexpr char kStudent[] = "21000001";

// Every write rolls back to where it started, so each input meets the same
// data and a finding replays from its input alone.
class RollbackDatabase : public store::Database {
 public:
  explicit RollbackDatabase(store::Database& inner) : inner_(inner) {}
  store::Dialect dialect() const override { return inner_.dialect(); }
  void read(const std::function<void(store::Connection&)>& work) override { inner_.read(work); }
  void write(const std::function<void(store::Connection&)>& work) override {
    inner_.write([&](store::Connection& c) {
      c.execute("SAVEPOINT fuzz_input");
      work(c);
      c.execute("ROLLBACK TO fuzz_input");
      c.execute("RELEASE fuzz_input");
    });
  }

 private:
  store::Database& inner_;
};

struct World {
  std::string path;
  std::unique_ptr<store::Database> db;
  std::unique_ptr<RollbackDatabase> rollback;
  catalog::Catalog catalog;
  std::unique_ptr<sql::Engine> engine;

  World() {
    path = (std::filesystem::temp_directory_path() /
            ("qzv-fuzz-" + std::to_string(::getpid()) + ".db")).string();
    // libFuzzer may end without running exit handlers, and pids repeat:
    // a file left by an earlier run must not be seeded a second time.
    removeFiles();
    store::DatabaseOptions options;
    options.readers = 1;
    db = store::openDatabase("sqlite:" + path, options);
    store::migrate(*db);
    seed::SeedOptions seedOptions;
    seedOptions.students = 10;
    seedOptions.today = kToday;
    seed::seedDemo(*db, seedOptions);
    rollback = std::make_unique<RollbackDatabase>(*db);
    catalog::registerServerObjects(catalog);
    engine = std::make_unique<sql::Engine>(catalog);
  }

  ~World() {
    engine.reset();
    db.reset();
    removeFiles();
  }

  void removeFiles() const {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  }
};

World* world = nullptr;

void removeWorld() {
  delete world;
  world = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world = new World;
  std::atexit(removeWorld);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> para;
  std::string_view text = input;
  if (auto nul = input.find('\0'); nul != std::string_view::npos) {
    text = input.substr(0, nul);
    para = std::string(input.substr(nul + 1));
  }

  // Each input twice: as a client sends it (shape check first) and through
  // the operator's wide pipeline, which reaches the binder, the evaluator and
  // the generator with any form the parser reads. A fresh signed-in session
  // each time: statements change it.
  for (bool anyStatement : {false, true}) {
    catalog::SessionState session;
    session.token = "fuzz-session";
    session.studentCode = kStudent;
    session.passwordVerified = true;
    session.logonId = 1;
    session.connectionId = 1;
    session.machineLabel = "PC-FUZZ";
    session.lastUsed = kNow;
    catalog::ExecContext ctx(*world->rollback, session);
    ctx.now = [] { return kNow; };
    ctx.auditRefusal = [](std::string_view, std::string_view) {};
    ctx.anyStatement = anyStatement;
    try {
      ResultSet rs = world->engine->run(text, para, ctx);
      (void)rs;
    } catch (const sql::SqlError&) {
    } catch (const store::StoreError&) {
    } catch (const net::ServiceError&) {
    }
  }
  return 0;
}
