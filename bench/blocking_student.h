#pragma once
// The students of the blocking kinds of rush (summer, re-examination,
// English test, waiting lists).

#include <memory>
#include <random>
#include <string>

#include "bench/rush.h"
#include "bench/student_session.h"

namespace qzv::bench {

// A simulated student of the blocking kinds of rush: its session, its
// machine and what its sign-in left.
class BlockingStudent {
 protected:
  BlockingStudent(const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> channel, Tally& t,
                  std::mt19937_64& rng, int index, const char* macPrefix);
  void signIn() { in_ = bench::signIn(s_, t_, cred_, m_, maSV_, o_.password); }
  void signOut() { bench::signOut(s_, in_, m_); }
  // The confirmation code the client fetches before each change.
  void code();
  [[noreturn]] void stop(const std::string& why) { stopStudent(t_, why); }

  const RushOptions& o_;
  const Credentials& cred_;
  StudentSession s_;
  Tally& t_;
  std::mt19937_64& rng_;
  std::string maSV_;
  Machine m_;
  SignedIn in_;
};

}  // namespace qzv::bench
