#pragma once
// Gives N students of a demo database a known strong password, so that a
// rush can sign them in: bulk students are still on the initial password,
// which the server refuses to log on. Run against a throw-away database
// only; it overwrites the passwords of the demo accounts in the range too.

#include <string>

namespace qzv::bench {

struct PrepareOptions {
  std::string db;  // store URL
  int students = 100;
  std::string firstCode = "21000001";
  std::string password;
};

// Throws std::runtime_error when the database lacks students of the range
// or the password is unusable.
void prepareStudents(const PrepareOptions& o);

}  // namespace qzv::bench
