/*
 * Merges the workers' tallies, turns latency samples into nearest-rank percentiles and writes the
 * final report. Each worker fills its own Tally, and merge folds them into one. printReport then
 * reads the merged tally and sorts its latency vectors in place through percentiles, so reporting
 * changes the tally. The report gives totals and rates, then sign-in queue figures if any password
 * check was counted. After that come a latency table with each kind's share of the waiting time,
 * and refusals and errors ordered by how often they occurred.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

namespace qzv::bench {

// Appends latency samples kind by kind and adds up every counter and map entry. largestPlace and
// largestExpectedWaitMs take the maximum instead, because they are peaks, not counts. Sign-in
// times are appended so that the fairness figures cover every student.
void Tally::merge(Tally&& o) {
  for (auto& [kind, v] : o.latencyUs) {
    auto& mine = latencyUs[kind];
    mine.insert(mine.end(), v.begin(), v.end());
  }
  for (auto& [k, n] : o.refusals) refusals[k] += n;
  for (auto& [k, n] : o.refusalCodes) refusalCodes[k] += n;
  for (auto& [k, n] : o.errors) errors[k] += n;
  statements += o.statements;
  calls += o.calls;
  addsSent += o.addsSent;
  addsAccepted += o.addsAccepted;
  studentsDone += o.studentsDone;
  studentsFailed += o.studentsFailed;
  busy += o.busy;
  resent += o.resent;
  addsUnknown += o.addsUnknown;
  addsFoundDone += o.addsFoundDone;
  checksInTurn += o.checksInTurn;
  checksOpen += o.checksOpen;
  turnMessages += o.turnMessages;
  toldPlace += o.toldPlace;
  largestPlace = std::max(largestPlace, o.largestPlace);
  largestExpectedWaitMs = std::max(largestExpectedWaitMs, o.largestExpectedWaitMs);
  signIns.insert(signIns.end(), o.signIns.begin(), o.signIns.end());
}

// Counts each refusal twice: once by statement, code and text, and once by statement and code
// only. For example, refuse("SP_X", 3, "full") adds one to "SP_X 3: full" and one to "SP_X 3".
void Tally::refuse(const std::string& statement, int64_t code, const std::string& text) {
  const std::string head = statement + " " + std::to_string(code);
  ++refusals[head + ": " + text];
  auto [it, fresh] = refusalCodes.try_emplace(head, 0);
  ++it->second;
  (void)fresh;
}

// Uses nearest rank: for fraction q of n samples it picks the ceil(q·n)-th smallest, kept within
// 1..n. With 200 samples, p50 is rank 100 (index 99) and p99 is rank 198. Samples come in as
// microseconds and the result is in milliseconds. An empty vector leaves every field at zero.
Percentiles percentiles(std::vector<int64_t>& s) {
  Percentiles p;
  p.count = static_cast<int64_t>(s.size());
  if (s.empty()) return p;
  std::sort(s.begin(), s.end());
  auto at = [&](double q) {
    auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(s.size())));
    return static_cast<double>(s[std::clamp<size_t>(rank, 1, s.size()) - 1]) / 1000.0;
  };
  p.p50Ms = at(0.50);
  p.p95Ms = at(0.95);
  p.p99Ms = at(0.99);
  // After sorting, the last sample is the maximum. totalS adds up all the samples in seconds so
  // the report can work out each kind's share of the waiting.
  p.maxMs = static_cast<double>(s.back()) / 1000.0;
  for (int64_t us : s) p.totalS += static_cast<double>(us) / 1e6;
  return p;
}

void printReport(std::ostream& out, Tally& t, double seconds) {
  // A wall time of zero or less is replaced by one nanosecond so the rates never divide by zero;
  // the wall time itself is still printed as given.
  const double s = seconds > 0 ? seconds : 1e-9;
  out << std::fixed << std::setprecision(1);
  out << "wall time            " << seconds << " s\n";
  out << "students             " << t.studentsDone << " done, " << t.studentsFailed << " stopped by an error\n";
  out << "calls                " << t.calls << " (" << t.calls / s << "/s)\n";
  out << "statements (Open)    " << t.statements << " (" << t.statements / s << "/s)\n";
  out << "adds                 " << t.addsSent << " sent, " << t.addsAccepted << " accepted (" << t.addsAccepted / s
      << " accepted/s)\n";
  out << "busy answers         " << t.busy << "\n";
  out << "resent after UNAVAILABLE " << t.resent << "; adds of unknown outcome " << t.addsUnknown << " ("
      << t.addsFoundDone << " found registered)\n";
  // The sign-in section appears only if some password check was counted. The places told are added
  // only when some checks went through OpenInTurn.
  if (t.checksInTurn + t.checksOpen > 0) {
    out << "sign-in checks       " << t.checksInTurn << " through OpenInTurn, " << t.checksOpen << " through Open";
    if (t.checksInTurn > 0)
      out << "; places told: " << t.turnMessages << " to " << t.toldPlace << " students, largest place "
          << t.largestPlace << ", largest expected wait " << t.largestExpectedWaitMs << " ms";
    out << "\n";
    const Fairness f = orderFairness(t.signIns);
    out << "order fairness       largest lead of a later arrival " << f.largestLeadUs / 1000.0 << " ms; "
        << f.overtaken << " of " << f.students << " students overtaken by one who arrived 1 s or more later\n";
  }
  out << "\n";

  out << std::left << std::setw(22) << "kind" << std::right << std::setw(9) << "count" << std::setw(10) << "p50 ms"
      << std::setw(10) << "p95 ms" << std::setw(10) << "p99 ms" << std::setw(10) << "max ms" << std::setw(9) << "wait %" << "\n";
  // The latency columns use two decimals. Within each row, the wait % column switches to one
  // decimal and then back to two.
  out << std::setprecision(2);
  std::map<std::string, Percentiles> rows;
  double waited = 0;
  // Every kind's percentiles are computed first so that the total time waited across all kinds is
  // known before any row is printed, because each row's wait % divides by it.
  for (auto& [kind, v] : t.latencyUs) waited += (rows[kind] = percentiles(v)).totalS;
  // wait %: this kind's share of all the time the simulated students spent
  // waiting for answers, which is where a rush's time goes.
  for (auto& [kind, p] : rows)
    out << std::left << std::setw(22) << kind << std::right << std::setw(9) << p.count << std::setw(10) << p.p50Ms
        << std::setw(10) << p.p95Ms << std::setw(10) << p.p99Ms << std::setw(10) << p.maxMs << std::setw(9)
        << std::setprecision(1) << (waited > 0 ? 100.0 * p.totalS / waited : 0.0) << std::setprecision(2) << "\n";

  // Most frequent first: the texts are what the student would have read.
  auto byCount = [](const std::map<std::string, int64_t>& m) {
    std::vector<std::pair<std::string, int64_t>> v(m.begin(), m.end());
    // stable_sort over entries taken from a map keeps ties in key order, so entries with equal
    // counts are listed alphabetically.
    std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second > b.second; });
    return v;
  };
  out << "\nrefusals by statement and code" << (t.refusalCodes.empty() ? " none" : "") << "\n";
  for (auto& [code, n] : byCount(t.refusalCodes)) out << std::setw(9) << n << "  " << code << "\n";
  // Texts name sections and can be many, so only the 25 most frequent are listed; the heading
  // still gives how many distinct texts there were.
  constexpr size_t kTexts = 25;
  auto texts = byCount(t.refusals);
  if (!texts.empty()) out << "\nrefusals by text (" << std::min(texts.size(), kTexts) << " most frequent of " << texts.size() << ")\n";
  for (size_t i = 0; i < texts.size() && i < kTexts; ++i)
    out << std::setw(9) << texts[i].second << "  " << texts[i].first << "\n";
  out << "\nerrors" << (t.errors.empty() ? " none" : "") << "\n";
  // Errors are listed by count as well, with their full texts, and are not cut off at any number.
  for (auto& [text, n] : byCount(t.errors)) out << std::setw(9) << n << "  " << text << "\n";
}

}  // namespace qzv::bench
