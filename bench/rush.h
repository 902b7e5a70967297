#pragma once
// The registration rush as registration day runs it: every student signs in
// (phase "sign-in", arriving over a ramp), then at a barrier the window
// opens and every signed-in student sends its adds (phase "window open").
// An optional group already signed in keeps adding and dropping during the
// sign-in storm, to show whether sign-in starves registrations.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace qzv::bench {

struct RushOptions {
  int students = 100;
  int sectionsPerStudent = 5;
  int concurrency = 8;
  int channels = 0;  // 0: channelsFor's default
  std::vector<std::string> servers{"127.0.0.1:3042"};  // students spread over them
  std::string firstCode = "21000001";
  std::string password;
  uint64_t seed = 1;
  double courseSkew = 1.1;
  double sectionSkew = 1.5;
  int rampMs = 0;          // arrivals of the sign-in phase spread over this
  int overlap = 0;         // students (after the main group) adding during sign-in
  int overlapPauseMs = 1000; // between one overlap student's add/drop rounds: a person's pace
  std::vector<int> serverPids;  // servers on this machine: their CPU time and memory per phase
  // Sign-in arrivals on the ramp whether or not earlier students are done
  // (concurrency then bounds the window phase only), as at the opening hour.
  bool openArrivals = false;
  // Empty round trips (EchoString) at the rush's concurrency before it
  // starts: the yardstick of the server's CPU per call. Only measured with
  // serverPids.
  int emptyCalls = 5000;
};

// The channels a rush opens: students arriving on their own come each on
// their own connection, as from their own machines; otherwise one per
// concurrent student.
int channelsFor(const RushOptions& o);

// What the servers on this machine spent in a phase.
struct ServerUse {
  double cpuSeconds = 0;  // user + system, all servers
  long rssKiB = 0;        // resident memory at the phase's end, all servers
};

struct AcceptedAdd {
  std::string maSV, tenLopHP;
};

struct Phase {
  Tally tally;
  double seconds = 0;
  ServerUse server;
  double benchCpuSeconds = 0;  // this process, all its threads
};

struct RushResult {
  Phase empty, signIn, window, overlap;
  std::vector<AcceptedAdd> accepted;
  double seconds = 0;
};

// Student codes are consecutive eight-digit numbers from firstCode.
std::string studentCode(const std::string& firstCode, int index);

RushResult runRush(const RushOptions& o);

// CPU seconds so far and resident memory of the given processes.
ServerUse serverUse(const std::vector<int>& pids);
inline ServerUse since(const ServerUse& before, const ServerUse& now) {
  return {now.cpuSeconds - before.cpuSeconds, now.rssKiB};
}
// This process's CPU seconds so far (user + system).
double benchCpuSeconds();

}  // namespace qzv::bench
