#pragma once
// The registration rush: many simulated students, each running over gRPC
// what the client sends from start-up to its last add.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace qzv::bench {

struct RushOptions {
  int students = 100;
  int sectionsPerStudent = 5;
  int concurrency = 8;
  int channels = 0;  // 0: one per worker
  std::string server = "127.0.0.1:3042";
  std::string firstCode = "21000001";
  std::string password;
  uint64_t seed = 1;
  double courseSkew = 1.1;
  double sectionSkew = 1.5;
};

struct AcceptedAdd {
  std::string maSV, tenLopHP;
};

struct RushResult {
  Tally tally;
  std::vector<AcceptedAdd> accepted;
  double seconds = 0;
};

// Student codes are consecutive eight-digit numbers from firstCode.
std::string studentCode(const std::string& firstCode, int index);

RushResult runRush(const RushOptions& o);

}  // namespace qzv::bench
