#pragma once
// What a rush measures. Each worker fills its own Tally (no locks on the hot
// path); the tallies are merged once the workers are done.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/fairness.h"

namespace qzv::bench {

struct Tally {
  // Latency in microseconds of every answered call, by statement kind.
  std::map<std::string, std::vector<int64_t>> latencyUs;
  // Refusals by the statement that answered them and the server's text,
  // and by that statement and its code (texts name sections, so they
  // spread; the codes show the reasons at a glance).
  std::map<std::string, int64_t> refusals;
  std::map<std::string, int64_t> refusalCodes;
  // Failed calls by status ("busy" for RESOURCE_EXHAUSTED) and text.
  std::map<std::string, int64_t> errors;
  int64_t statements = 0;     // Open calls answered (any status)
  int64_t calls = 0;          // every gRPC call answered, Open included
  int64_t addsSent = 0;       // SP_Insert_LopHP_SV answered with a row
  int64_t addsAccepted = 0;   // ... and Err = 0
  int64_t studentsDone = 0;   // went through the whole run
  int64_t studentsFailed = 0; // stopped by an error
  int64_t busy = 0;           // RESOURCE_EXHAUSTED answers (each retried after a pause, or the last straw)
  int64_t resent = 0;         // calls that changed nothing, resent after UNAVAILABLE
  int64_t addsUnknown = 0;    // adds answered UNAVAILABLE: the registered list read before any resend
  int64_t addsFoundDone = 0;  // ... and found registered there
  // The sign-in's password checks: how they were sent, what the server
  // told of the queue, and when each student sent and got its answer.
  int64_t checksInTurn = 0, checksOpen = 0;
  int64_t turnMessages = 0, toldPlace = 0, largestPlace = 0, largestExpectedWaitMs = 0;
  std::vector<SignInTimes> signIns;

  void merge(Tally&& other);
  void refuse(const std::string& statement, int64_t code, const std::string& text);
};

struct Percentiles {
  int64_t count = 0;
  double p50Ms = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
  double totalS = 0;  // sum of the samples: the time callers spent waiting
};
// Nearest-rank percentiles; sorts the samples.
Percentiles percentiles(std::vector<int64_t>& samplesUs);

void printReport(std::ostream& out, Tally& t, double seconds);

}  // namespace qzv::bench
