/*
 * Drives the summer, retake and English rushes against the servers, then checks the database they
 * leave behind. runExtraRush starts worker threads that take student indices from one shared
 * atomic counter. For each index a Student signs in, walks its tab's statements and signs out; the
 * helpers below build those statements as text, which goes through s_.open. Each worker writes
 * only its own Tally and accepted list, so nothing is locked, and both are merged once every
 * thread has joined. checkExtraInvariants runs afterwards, with one SQL query per rule that
 * returns the rule's offending rows.
 */
#include "bench/rush_extra.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/blocking_student.h"
#include "bench/choice.h"
#include "bench/invariants.h"
#include "bench/statements.h"
#include "bench/student_session.h"
#include "server/store/connection.h"

namespace qzv::bench {
namespace {

using sql::quoted;

// The tabs' statements, as the client builds them.
std::string summerCourses(const std::string& maSV) { return "Exec SP_MaSV_CTDT_HocHe " + quoted(maSV) + ",0"; }
std::string summerMine(const std::string& maSV, int64_t namHoc) {
  return "Exec SP_DangKyHocHe " + quoted(maSV) + ", " + std::to_string(namHoc);
}
std::string summerCheck(const std::string& maSV, const std::string& maHP) {
  return "Select * From FC_DangKyHocHe_KT(" + quoted(maSV) + "," + quoted(maHP) + ")";
}
std::string summerAdd(const std::string& maSV, const std::string& maHP, int buoi, const std::string& host) {
  return "Exec SP_DangKyHocHe_Insert " + quoted(maSV) + "," + quoted(maHP) + "," + std::to_string(buoi) + "," +
         quoted(host);
}
// hk and nh are spliced in unquoted, so callers pass them as decimal text, as retake() does from
// cellInteger.
std::string retakeList(const std::string& maSV, const std::string& hk, const std::string& nh) {
  return "Select * From FC_DangKyThiLai(" + quoted(maSV) + "," + hk + "," + nh + ")";
}
std::string retakeAdd(int64_t id, const std::string& host) {
  return "Exec SP_DangKyThilai_insert " + std::to_string(id) + "," + quoted(host);
}
std::string retakeDel(int64_t id) { return "Exec SP_DangKyThilai_Del " + std::to_string(id); }
const std::string kPlans = "Select * From FC_KeHoachNLTA ()";
std::string englishCheck(const std::string& maSV, int64_t plan) {
  return "Select * From FC_DangKyNLTA_KT(" + quoted(maSV) + "," + std::to_string(plan) + ")";
}
std::string englishAdd(const std::string& maSV, int64_t plan) {
  return "Exec SP_DangKyNLTA_Insert " + quoted(maSV) + "," + std::to_string(plan);
}
std::string englishMine(const std::string& maSV, int64_t plan) {
  return "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
         "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
         "From BangDiemNLTA where MaSV=" +
         quoted(maSV) + " and KeHoachID=" + std::to_string(plan);
}

// One simulated student on a single tab: kind_ chooses which tab run() walks between signIn() and
// signOut(); for a kind with no branch, only the sign-in and sign-out happen.
class Student : BlockingStudent {
 public:
  Student(RushKind kind, const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> ch, Tally& t,
          std::mt19937_64& rng, int index)
      : BlockingStudent(o, cred, std::move(ch), t, rng, index, "0B"), kind_(kind) {}

  void run(std::vector<AcceptedAdd>& accepted) {
    signIn();
    if (kind_ == RushKind::Summer) summer(accepted);
    if (kind_ == RushKind::Retake) retake(accepted);
    if (kind_ == RushKind::English) english(accepted);
    signOut();
  }

 private:
  // A change the server may refuse by an error: counted as a refusal, the
  // student goes on.
  bool change(const std::string& kind, const std::string& text) {
    // code() runs before every change, and the change is counted as sent before the server
    // answers, so a refused change still counts in addsSent.
    code();
    ++t_.addsSent;
    try {
      // Only a StudentStopped from this open is caught here and tallied as a refusal; one from any
      // other open leaves the Student, and runExtraRush counts that student as failed.
      s_.open(kind, text);
    } catch (const StudentStopped& e) {
      t_.refuse(kind, 1, e.what());
      return false;
    }
    ++t_.addsAccepted;
    return true;
  }

  void summer(std::vector<AcceptedAdd>& accepted) {
    const int64_t namHocHe = cellInteger(in_.system, "NamHocHe", 0, 0);
    ResultSet list = s_.open("SP_MaSV_CTDT_HocHe", summerCourses(maSV_));
    std::vector<std::string> courses;
    for (size_t r = 0; r < list.rows.size(); ++r) courses.push_back(cellText(list, "MaHP", r));
    s_.open("SP_DangKyHocHe", summerMine(maSV_, namHocHe));
    // Each pick is erased from courses, so no course is tried twice; with 3 eligible courses and
    // sectionsPerStudent 5, the loop makes 3 tries.
    for (int n = 0; n < o_.sectionsPerStudent && !courses.empty(); ++n) {
      const size_t ci = skewedIndex(courses.size(), o_.courseSkew, rng_);
      const std::string maHP = courses[ci];
      courses.erase(courses.begin() + static_cast<long>(ci));
      ResultSet check = s_.open("FC_DangKyHocHe_KT", summerCheck(maSV_, maHP));
      // Any Error but 0, including the -1 fallback, skips the course before the insert, so it is
      // not counted as sent.
      if (cellInteger(check, "Error", 0, -1) != 0) {
        t_.refuse("FC_DangKyHocHe_KT", cellInteger(check, "Error", 0, -1), cellText(check, "NoiDung"));
        continue;
      }
      // rng_() % 2 is 0 or 1, so buoi is 1 or 2.
      const int buoi = 1 + static_cast<int>(rng_() % 2);
      if (change("SP_DangKyHocHe_Insert", summerAdd(maSV_, maHP, buoi, m_.mac))) accepted.push_back({maSV_, maHP});
      // The registered list is read again after every try, accepted or not.
      s_.open("SP_DangKyHocHe", summerMine(maSV_, namHocHe));
    }
  }

  void retake(std::vector<AcceptedAdd>& accepted) {
    const std::string hk = std::to_string(cellInteger(in_.system, "ThiHocKy", 0, 0));
    const std::string nh = std::to_string(cellInteger(in_.system, "ThiNamHoc", 0, 0));
    ResultSet list = s_.open("FC_DangKyThiLai", retakeList(maSV_, hk, nh));
    int done = 0;
    // done counts every add tried, refused or not, and caps the loop at sectionsPerStudent; rows
    // whose Loai is not 1, or whose DiemChu is "P", are passed over without counting.
    for (size_t r = 0; r < list.rows.size() && done < o_.sectionsPerStudent; ++r) {
      if (cellInteger(list, "Loai", r, 0) != 1 || cellText(list, "DiemChu", r) == "P") continue;
      const int64_t id = cellInteger(list, "BangDiemID", r, 0);
      ++done;
      ++t_.addsSent;
      ResultSet added = s_.open("SP_DangKyThilai_insert", retakeAdd(id, m_.mac));
      // Only a positive Err is tallied as a refusal.
      if (cellInteger(added, "Err", 0, -1) > 0) {
        t_.refuse("SP_DangKyThilai_insert", cellInteger(added, "Err", 0, -1), cellText(added, "KetQua"));
        continue;
      }
      ++t_.addsAccepted;
      // The mark's BangDiemID goes into the tenLopHP field; an id cancelled below stays in
      // accepted.
      accepted.push_back({maSV_, std::to_string(id)});
      s_.open("FC_DangKyThiLai", retakeList(maSV_, hk, nh));
      // Every other one is cancelled again, as students change their minds.
      if (done % 2 == 0) {
        ResultSet gone = s_.open("SP_DangKyThilai_Del", retakeDel(id));
        if (cellInteger(gone, "Err", 0, -1) > 0)
          t_.refuse("SP_DangKyThilai_Del", cellInteger(gone, "Err", 0, -1), cellText(gone, "KetQua"));
        s_.open("FC_DangKyThiLai", retakeList(maSV_, hk, nh));
      }
    }
  }

  void english(std::vector<AcceptedAdd>& accepted) {
    ResultSet plans = s_.open("FC_KeHoachNLTA", kPlans);
    for (size_t r = 0; r < plans.rows.size(); ++r) {
      // A DK below 0, as the -1 fallback is, skips the plan.
      if (cellInteger(plans, "DK", r, -1) < 0) continue;
      const int64_t plan = cellInteger(plans, "KeHoachID", r, 0);
      ResultSet mine = s_.open("BangDiemNLTA", englishMine(maSV_, plan));
      // A plan the student already has a BangDiemNLTA row for is skipped.
      if (!mine.rows.empty()) continue;
      ResultSet check = s_.open("FC_DangKyNLTA_KT", englishCheck(maSV_, plan));
      if (cellInteger(check, "Error", 0, -1) != 0) {
        t_.refuse("FC_DangKyNLTA_KT", cellInteger(check, "Error", 0, -1), cellText(check, "NoiDung"));
        continue;
      }
      // A refused check goes on to the next plan, but the first plan that reaches the insert ends
      // the tab, whatever the outcome.
      if (change("SP_DangKyNLTA_Insert", englishAdd(maSV_, plan))) accepted.push_back({maSV_, std::to_string(plan)});
      s_.open("BangDiemNLTA", englishMine(maSV_, plan));
      return;  // one plan a student
    }
  }

  RushKind kind_;
};

}  // namespace

RushKind rushKindOf(const std::string& name) {
  if (name == "regular") return RushKind::Regular;
  if (name == "summer") return RushKind::Summer;
  if (name == "retake") return RushKind::Retake;
  if (name == "english") return RushKind::English;
  if (name == "waitlist") return RushKind::Waitlist;
  // Any other name throws, a differently cased one too.
  throw std::invalid_argument("--kind: regular, summer, retake, english or waitlist, not " + name);
}

RushResult runExtraRush(RushKind kind, const RushOptions& o) {
  const Credentials cred = todaysCredentials();
  // There is at least one worker even when concurrency is 0 or negative; a positive o.channels
  // replaces the default of one channel per worker.
  const int workers = std::max(1, o.concurrency);
  const int nChannels = o.channels > 0 ? o.channels : workers;
  std::vector<std::shared_ptr<grpc::Channel>> channels;
  for (int i = 0; i < nChannels; ++i)
    channels.push_back(benchChannel(o.servers.at(static_cast<size_t>(i) % o.servers.size()), i));
  std::atomic<int> next{0};
  std::vector<Tally> tallies(static_cast<size_t>(workers));
  std::vector<std::vector<AcceptedAdd>> accepted(static_cast<size_t>(workers));
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      // Each worker's generator comes from o.seed and the worker's number. Which indices a worker
      // draws depends on thread timing, so one student's choices are not fixed by the seed.
      std::mt19937_64 rng(o.seed * 1000003u + static_cast<uint64_t>(w));
      auto& tally = tallies[static_cast<size_t>(w)];
      // next++ gives each index to exactly one worker; a worker stops once it draws an index at or
      // past o.students.
      for (int i = next++; i < o.students; i = next++) {
        try {
          // Worker w always uses channel w % nChannels, so the students it runs share that
          // connection.
          Student(kind, o, cred, channels[static_cast<size_t>(w % nChannels)], tally, rng, i)
              .run(accepted[static_cast<size_t>(w)]);
          ++tally.studentsDone;
        } catch (const StudentStopped&) {
          // A StudentStopped that escapes run() abandons only that student; the worker goes on to
          // its next index.
          ++tally.studentsFailed;
        }
      }
    });
  for (auto& t : threads) t.join();
  RushResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // One phase: each student signs in and goes on to the tab's changes.
  r.window.seconds = r.seconds;
  for (auto& t : tallies) r.window.tally.merge(std::move(t));
  for (auto& a : accepted) r.accepted.insert(r.accepted.end(), a.begin(), a.end());
  return r;
}

bool checkExtraInvariants(std::ostream& out, RushKind kind, const std::string& dbUrl) {
  // Each query answers offending rows: (what, count, seats).
  std::vector<std::pair<std::string, std::string>> checks;
  // Summer classes are the rows with HocKy = 3. SL must equal the count of that KeHoachID's
  // registrations with NgayDelete null and TrangThai 1.
  if (kind == RushKind::Summer) {
    checks = {{"summer classes whose count is not their placed registrations",
               R"(SELECT l."TenLopHP" FROM "LopHocPhan" l WHERE l."HocKy" = 3 AND l."SL" <> (SELECT COUNT(*)
                    FROM "DangKyHocHe" d WHERE d."KeHoachID" = l."KeHoachID" AND d."NgayDelete" IS NULL
                      AND d."TrangThai" = 1))"},
              {"summer classes past capacity", R"(SELECT "TenLopHP" FROM "LopHocPhan" WHERE "SL" > "SLMax")"},
              {"courses held twice in a summer",
               R"(SELECT "MaSV" FROM "DangKyHocHe" WHERE "NgayDelete" IS NULL
                  GROUP BY "MaSV", "MaHP", "NamHoc" HAVING COUNT(*) > 1)"}};
  } else if (kind == RushKind::English) {
    checks = {
        {"test slots whose count is not their registrations",
         R"(SELECT CAST(t."ID" AS TEXT) FROM "LichThiNLTA" t WHERE t."SL" <> (SELECT COUNT(*) FROM "BangDiemNLTA" b
                    WHERE b."KeHoachID" = t."KeHoachID" AND b."NgayThi" = t."NgayThi" AND b."BuoiThi" = t."BuoiThi"
                      AND b."CaThi" = t."CaThi" AND COALESCE(b."PhongThi", '') = COALESCE(t."PhongThi", '')))"},
        {"test slots past capacity", R"(SELECT CAST("ID" AS TEXT) FROM "LichThiNLTA" WHERE "SL" > "SLMax")"}};
  } else {
    // Every kind other than Summer and English gets this duplicate check, not only Retake.
    checks = {{"marks registered twice for a second sitting",
               R"(SELECT CAST("BangDiemID" AS TEXT) FROM "DangKyThiLai" WHERE "NgayDelete" IS NULL
                  GROUP BY "BangDiemID" HAVING COUNT(*) > 1)"}};
  }
  // Every check is run and printed even after one fails; ok only records whether any check
  // returned rows.
  bool ok = true;
  auto db = store::openDatabase(dbUrl);
  db->read([&](store::Connection& c) {
    for (const auto& [what, query] : checks) {
      ResultSet rs = c.query(query);
      out << "  " << what << ": " << rs.rows.size();
      if (!rs.rows.empty()) {
        ok = false;
        // Each query here selects a text column, or casts its id to TEXT, so the example prints as
        // text.
        out << " (e.g. " << (rs.rows[0][0].type() == ValueType::Text ? rs.rows[0][0].asText() : "?") << ")";
      }
      out << "\n";
    }
    if (kind == RushKind::Summer) {
      // COUNT(*) always yields one row, so rows[0] exists; COALESCE makes the seat sum 0 rather
      // than NULL when there are no summer classes.
      ResultSet n = c.query(R"(SELECT COUNT(*), COALESCE(SUM("SL"), 0) FROM "LopHocPhan" WHERE "HocKy" = 3)");
      out << "  summer classes: " << integerOf(n.rows[0][0]) << ", seats taken: " << integerOf(n.rows[0][1]) << "\n";
    }
  });
  out << (ok ? "invariants hold\n" : "INVARIANTS BROKEN\n");
  return ok;
}

}  // namespace qzv::bench
