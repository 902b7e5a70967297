/*
 * Runs the waiting-list rush in two phases, then checks the waiting-list rules in the database.
 * runWaitlistRush first sets every open section of the registration term to its current count plus
 * seats, so sections fill quickly. runPhase then runs a join phase, where each student adds
 * sections or queues for full ones, and a churn phase, where even-numbered students drop a section
 * while odd-numbered ones join again. Each phase starts only after the previous phase's threads
 * have all joined. checkWaitlistInvariants prints how many rows break each rule, then a count of
 * waiting rows by state.
 */
#include "bench/rush_waitlist.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "bench/blocking_student.h"
#include "bench/choice.h"
#include "bench/invariants.h"
#include "bench/statements.h"
#include "bench/student_session.h"
#include "server/store/connection.h"
#include "server/store/dialect.h"

namespace qzv::bench {
namespace {

using sql::quoted;

// The waiting list's statements, as the client builds them.
std::string waitCheck(const std::string& maSV, const std::string& tenLopHP) {
  return "Exec SP_HocPhanCho " + quoted(maSV) + "," + quoted(tenLopHP);
}
std::string joinWait(const std::string& maSV, const std::string& tenLopHP, const std::string& host) {
  return "Exec SP_Insert_Cho_LopHP_SV " + quoted(maSV) + "," + quoted(tenLopHP) + "," + quoted(host);
}
std::string waitingList(const std::string& maSV) {
  return "SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho (" + quoted(maSV) + ")";
}

class Student : BlockingStudent {
 public:
  Student(const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> ch, Tally& t,
          std::mt19937_64& rng, int index)
      : BlockingStudent(o, cred, std::move(ch), t, rng, index, "0C") {}

  // Adds, or waits for, up to sectionsPerStudent sections of the programme.
  void joinRound() {
    signIn();
    ResultSet programme = s_.open("SP_MaSV_CTDT", sql::programme(maSV_, 0));
    std::vector<std::string> courses;
    for (size_t r = 0; r < programme.rows.size(); ++r) {
      const double diem = cellFloat(programme, "Diem", r);
      // Written as !(diem >= 5.5) so that a NaN mark keeps the course, where diem < 5.5 would
      // leave it out; a course also needs KeHoachID above 0.
      if (cellInteger(programme, "KeHoachID", r, 0) > 0 && !(diem >= 5.5)) courses.push_back(cellText(programme, "MaHP", r));
    }
    for (int n = 0; n < o_.sectionsPerStudent && !courses.empty(); ++n) {
      // Picked courses are erased, so no course is tried twice, and the loop ends early once the
      // list is used up.
      const size_t ci = skewedIndex(courses.size(), o_.courseSkew, rng_);
      const std::string maHP = courses[ci];
      courses.erase(courses.begin() + static_cast<long>(ci));
      ResultSet secs = s_.open("SP_MaHP_KeHoachDK", sql::sections(maHP, maSV_, 0));
      if (secs.rows.empty()) continue;
      const size_t si = skewedIndex(secs.rows.size(), o_.sectionSkew, rng_);
      // A section whose TrangThai is not 1 skips the course, without waiting.
      if (cellInteger(secs, "TrangThai", si, 0) != 1) continue;
      const std::string ten = cellText(secs, "TenLopHP", si);
      // A section with a free seat goes to the add; a full one, e.g. SL 32 of SLMax 32, goes
      // straight to wait().
      if (cellInteger(secs, "SL", si, 0) < cellInteger(secs, "SLMax", si, 0)) {
        ResultSet check = s_.open("SP_HocPhanDK", sql::addCheck(maSV_, ten, 0));
        const int64_t e = cellInteger(check, "Error", 0, -1);
        // Error 0 and 99 both let the add go ahead; any other value, the -1 fallback included,
        // abandons the course without waiting.
        if (e != 0 && e != 99) {
          t_.refuse("SP_HocPhanDK", e, cellText(check, "NoiDung"));
          continue;
        }
        code();
        ++t_.addsSent;
        ResultSet added = s_.open("SP_Insert_LopHP_SV", sql::add(maSV_, ten, m_.mac));
        const int64_t err = cellInteger(added, "Err", 0, -1);
        if (err == 0) {
          ++t_.addsAccepted;
          continue;
        }
        t_.refuse("SP_Insert_LopHP_SV", err, cellText(added, "NoiDung"));
        if (err != 5) continue;  // full meanwhile: offered to wait, as the client does
      }
      wait(ten);
    }
    // The waiting list is read once at the end, whatever happened above.
    s_.open("FC_DanhSachCho", waitingList(maSV_));
    signOut();
  }

  // Drops one section of the term, as the client allows (not locked, above
  // the credit floor).
  void dropRound() {
    signIn();
    ResultSet rec = s_.open("FC_LLSV", sql::studentRecord(maSV_));
    const double tbctl = cellFloat(rec, "TBCTL"), tcdk = cellFloat(rec, "TCDK");
    ResultSet list = s_.open("FC_KQDK", sql::registeredList(maSV_));
    std::vector<size_t> open;
    for (size_t r = 0; r < list.rows.size(); ++r)
      if (cellInteger(list, "TrangThai", r, 2) < 2) open.push_back(r);
    // A NaN average counts as 0 for the floor below.
    const double avg = std::isnan(tbctl) ? 0 : tbctl;
    // Nothing is dropped when avg < 2 with TCDK ≤ 2, or avg ≥ 2 with TCDK ≤ 4: avg 2.5 with 4
    // credits keeps everything, with 6 credits one is dropped. A NaN TCDK fails both comparisons,
    // so the drop goes ahead.
    if (!open.empty() && !((avg < 2 && tcdk <= 2) || (avg >= 2 && tcdk <= 4))) {
      const size_t r = open[rng_() % open.size()];
      code();
      // Drops use the code as adds do but leave addsSent and addsAccepted untouched; only a
      // non-zero Err is tallied.
      ResultSet dropped = s_.open("SP_Del_LopHP_SV", sql::drop(maSV_, cellInteger(list, "KeHoachID", r, 0), m_.mac));
      const int64_t err = cellInteger(dropped, "Err", 0, -1);
      if (err != 0) t_.refuse("SP_Del_LopHP_SV", err, cellText(dropped, "NoiDung"));
      s_.open("FC_KQDK", sql::registeredList(maSV_));
    }
    signOut();
  }

 private:
  void wait(const std::string& ten) {
    ResultSet check = s_.open("SP_HocPhanCho", waitCheck(maSV_, ten));
    const int64_t e = cellInteger(check, "Error", 0, -1);
    // Any non-zero Error ends the wait here, before code() runs or the queue is joined.
    if (e != 0) {
      t_.refuse("SP_HocPhanCho", e, cellText(check, "NoiDung"));
      return;
    }
    code();
    ResultSet joined = s_.open("SP_Insert_Cho_LopHP_SV", joinWait(maSV_, ten, m_.mac));
    const int64_t err = cellInteger(joined, "Err", 0, -1);
    if (err != 0) t_.refuse("SP_Insert_Cho_LopHP_SV", err, cellText(joined, "NoiDung"));
  }
};

// Runs `round` for every student over the workers; one phase.
template <class Round>
Phase runPhase(const RushOptions& o, const std::vector<std::shared_ptr<grpc::Channel>>& channels, uint64_t salt,
               Round round) {
  // Credentials are taken once per phase and shared by all its students.
  const Credentials cred = todaysCredentials();
  const int workers = std::max(1, o.concurrency);
  std::atomic<int> next{0};
  std::vector<Tally> tallies(static_cast<size_t>(workers));
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      // salt keeps the two phases' generators apart for the same seed and worker: with seed 1,
      // worker 0 starts from 1007922 when joining and 1015841 in churn.
      std::mt19937_64 rng(o.seed * 1000003u + salt * 7919u + static_cast<uint64_t>(w));
      auto& tally = tallies[static_cast<size_t>(w)];
      // The shared atomic hands each index out once per phase, to whichever worker draws it.
      for (int i = next++; i < o.students; i = next++) {
        try {
          // A new Student for each index; worker w always uses channel w % channels.size().
          Student st(o, cred, channels[static_cast<size_t>(w) % channels.size()], tally, rng, i);
          round(st, i);
          ++tally.studentsDone;
        } catch (const StudentStopped&) {
          // A StudentStopped abandons only that student's round; refusals inside the round are
          // tallied there.
          ++tally.studentsFailed;
        }
      }
    });
  for (auto& t : threads) t.join();
  Phase p;
  p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto& t : tallies) p.tally.merge(std::move(t));
  return p;
}

}  // namespace

WaitlistRushResult runWaitlistRush(const RushOptions& o, const std::string& dbUrl, int seats) {
  {
    // The database is opened in its own block, so it is released before any student starts.
    auto db = store::openDatabase(dbUrl);
    db->write([&](store::Connection& c) {
      // Every section with TrangThai 1 in the term of HeThong row 1 gets SLMax = SL + seats: with
      // SL 30 and seats 2, two more adds fit and later students must queue.
      c.execute(store::bindMarkers(c.dialect(), R"(UPDATE "LopHocPhan" SET "SLMax" = "SL" + ?
                                                   WHERE "TrangThai" = 1 AND EXISTS (SELECT 1 FROM "HeThong" h
                                                     WHERE h."ID" = 1 AND h."NamHocDangKy" = "LopHocPhan"."NamHoc"
                                                       AND h."HocKyDangKy" = "LopHocPhan"."HocKy"))"),
                {Value::integer(seats)});
    });
  }
  // The channels are opened once and shared by both phases.
  const int nChannels = o.channels > 0 ? o.channels : std::max(1, o.concurrency);
  std::vector<std::shared_ptr<grpc::Channel>> channels;
  for (int i = 0; i < nChannels; ++i)
    channels.push_back(benchChannel(o.servers.at(static_cast<size_t>(i) % o.servers.size()), i));
  WaitlistRushResult r;
  const auto start = std::chrono::steady_clock::now();
  // runPhase returns only after all its threads have joined, so churn never overlaps joining.
  r.join = runPhase(o, channels, 1, [](Student& s, int) { s.joinRound(); });
  // Even students drop while odd ones join more lists, interleaved.
  r.churn = runPhase(o, channels, 2, [](Student& s, int i) {
    // The index, not the worker, picks the round, so a given student always does the same kind of
    // round.
    if (i % 2 == 0)
      s.dropRound();
    else
      s.joinRound();
  });
  // seconds covers both phases, but not the section update or opening the channels.
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

bool checkWaitlistInvariants(std::ostream& out, const std::string& dbUrl) {
  // Each query answers offending rows, the first column naming one.
  const std::vector<std::pair<std::string, std::string>> checks = {
      {"sections past capacity or counting other than their registrations",
       R"(SELECT l."TenLopHP" FROM "LopHocPhan" l WHERE l."HocKy" <> 3 AND (l."SL" > l."SLMax" OR l."SL" <> (
            SELECT COUNT(*) FROM "DangKy" d WHERE d."KeHoachID" = l."KeHoachID" AND d."NgayDelete" IS NULL)))"},
      {"promotions past an earlier waiting student with no reason kept",
       R"(SELECT p."MaSV" FROM "DangKyCho" p JOIN "DangKyCho" w ON w."KeHoachID" = p."KeHoachID" AND w."ID" < p."ID"
          WHERE p."TrangThai" = 1 AND w."TrangThai" = 0 AND w."LyDo" IS NULL)"},
      {"promotions without their live registration",
       R"(SELECT p."MaSV" FROM "DangKyCho" p WHERE p."TrangThai" = 1 AND NOT EXISTS (SELECT 1 FROM "DangKy" d
            WHERE d."ID" = p."DangKyID" AND d."MaSV" = p."MaSV" AND d."KeHoachID" = p."KeHoachID"))"},
      {"students holding a course twice",
       R"(SELECT "MaSV" FROM "DangKy" WHERE "NgayDelete" IS NULL GROUP BY "MaSV", "MaHP", "NamHoc", "HocKy"
          HAVING COUNT(*) > 1)"},
      {"promoted students over the credit maximum",
       R"(SELECT p."MaSV" FROM "DangKyCho" p JOIN "HeThong" h ON h."ID" = 1 WHERE p."TrangThai" = 1 AND (
            SELECT COALESCE(SUM(c."SoTC"), 0) FROM "DangKy" d JOIN "HocPhan" c ON c."MaHP" = d."MaHP"
            WHERE d."MaSV" = p."MaSV" AND d."NamHoc" = p."NamHoc" AND d."HocKy" = p."HocKy"
              AND d."NgayDelete" IS NULL) > h."TinChiToiDa")"},
      {"promoted students in a timetable clash",
       R"(SELECT p."MaSV" FROM "DangKyCho" p JOIN "DangKy" d ON d."MaSV" = p."MaSV" AND d."NgayDelete" IS NULL
            AND d."NamHoc" = p."NamHoc" AND d."HocKy" = p."HocKy" AND d."KeHoachID" <> p."KeHoachID"
          JOIN "LichHoc" a ON a."KeHoachID" = p."KeHoachID"
          JOIN "LichHoc" b ON b."KeHoachID" = d."KeHoachID" AND b."TuanID" = a."TuanID" AND b."Thu" = a."Thu"
            AND a."TietBD" < b."TietBD" + b."SoTiet" AND b."TietBD" < a."TietBD" + a."SoTiet"
          WHERE p."TrangThai" = 1)"},
      {"promotions not mailed exactly once",
       R"(SELECT p."MaSV" FROM "DangKyCho" p WHERE p."TrangThai" = 1 GROUP BY p."MaSV" HAVING COUNT(*) <>
            (SELECT COUNT(*) FROM "Outbox" o WHERE o."Loai" = 3 AND o."MaSV" = p."MaSV"))"},
      {"mail of promotions that did not happen",
       R"(SELECT o."MaSV" FROM "Outbox" o WHERE o."Loai" = 3 AND NOT EXISTS (SELECT 1 FROM "DangKyCho" p
            WHERE p."MaSV" = o."MaSV" AND p."TrangThai" = 1))"},
      {"waiting rows in no known state, or ended without a reason",
       R"(SELECT "MaSV" FROM "DangKyCho" WHERE "TrangThai" NOT IN (0, 1, 2) OR ("TrangThai" = 2 AND "LyDo" IS NULL))"},
      {"students waiting twice for one section",
       R"(SELECT "MaSV" FROM "DangKyCho" WHERE "TrangThai" = 0 GROUP BY "MaSV", "KeHoachID" HAVING COUNT(*) > 1)"},
      {"students waiting for more sections than allowed",
       R"(SELECT w."MaSV" FROM "DangKyCho" w JOIN "HeThong" h ON h."ID" = 1 WHERE w."TrangThai" = 0
          GROUP BY w."MaSV", h."ChoToiDa" HAVING COUNT(*) > h."ChoToiDa")"},
  };
  // Every rule is queried and printed even after one fails; ok only records whether any query
  // returned rows.
  bool ok = true;
  auto db = store::openDatabase(dbUrl);
  db->read([&](store::Connection& c) {
    for (const auto& [what, query] : checks) {
      ResultSet rs = c.query(query);
      out << "  " << what << ": " << rs.rows.size();
      if (!rs.rows.empty()) {
        ok = false;
        out << " (e.g. " << textOf(rs.rows[0][0]) << ")";
      }
      out << "\n";
    }
    // One row of seven subqueries, read below by position; r[6] is the number of distinct sections
    // with waiting rows.
    ResultSet n = c.query(R"(SELECT
        (SELECT COUNT(*) FROM "DangKyCho"),
        (SELECT COUNT(*) FROM "DangKyCho" WHERE "TrangThai" = 1),
        (SELECT COUNT(*) FROM "DangKyCho" WHERE "TrangThai" = 0 AND "LyDo" IS NOT NULL),
        (SELECT COUNT(*) FROM "DangKyCho" WHERE "TrangThai" = 0 AND "LyDo" IS NULL),
        (SELECT COUNT(*) FROM "DangKyCho" WHERE "TrangThai" = 2),
        (SELECT COUNT(*) FROM "Outbox" WHERE "Loai" = 3),
        (SELECT COUNT(DISTINCT "KeHoachID") FROM "DangKyCho"))");
    const Row& r = n.rows.at(0);
    out << "  waiting rows: " << integerOf(r[0]) << " on " << integerOf(r[6]) << " sections; promoted "
        << integerOf(r[1]) << ", passed over with a reason and still waiting " << integerOf(r[2])
        << ", waiting " << integerOf(r[3]) << ", ended " << integerOf(r[4]) << "; promotion mails "
        << integerOf(r[5]) << "\n";
  });
  out << (ok ? "invariants hold\n" : "INVARIANTS BROKEN\n");
  return ok;
}

}  // namespace qzv::bench
