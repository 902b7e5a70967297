#include "bench/rush.h"

#include <grpcpp/grpcpp.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <latch>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <set>

#include "bench/async_session.h"
#include "bench/choice.h"
#include "bench/retry.h"
#include "bench/statements.h"
#include "bench/student_session.h"
#include "client/build_settings.h"

namespace qzv::bench {
namespace {

// Answers of SP_HocPhanDK / SP_Insert_LopHP_SV that accept.
constexpr int64_t kAccepted = 0, kWarning = 99;
// Refusals about the section rather than the course: another section of the
// same course may still be taken.
constexpr int64_t kSectionClosed = 4, kSectionFull = 5;

struct Course {
  std::string maHP;
};

class Student {
 public:
  Student(const RushOptions& o, const Credentials& cred, Driver& d, std::vector<wire::v1::Qzv::Stub*> stubs, Tally& t,
          int index)
      : o_(o), cred_(cred), rng_(o.seed * 1000003u + static_cast<uint64_t>(index)), s_(d, std::move(stubs), t, rng_),
        t_(&t), m_(machineOf(index, "0A")), maSV_(studentCode(o.firstCode, index)) {}

  // Calls from now on count in `t`.
  void countIn(Tally& t) {
    t_ = &t;
    s_.countIn(t);
  }

  // Phase sign-in: start-up and sign-in; the student stays signed in.
  Task<> arrive() {
    co_await startUp();
    courses_ = co_await signIn();
  }

  // Phase window open: the adds, then the close. Accepted adds go to
  // `accepted`.
  Task<> registerAndLeave(std::vector<AcceptedAdd>& accepted) {
    co_await adds(accepted);
    co_await close();
  }

  // One round of a student already registering while others sign in: add
  // a section, then drop it again, so that the next round finds it free.
  // Answers false when nothing was left to try.
  Task<bool> addAndDrop() {
    if (courses_.empty()) co_return false;
    const size_t ci = skewedIndex(courses_.size(), o_.courseSkew, rng_);
    const std::string tenLopHP = co_await pickSection(courses_[ci]);
    if (tenLopHP.empty()) co_return true;
    if (!co_await checkAccepts(tenLopHP)) co_return true;
    if (co_await sendAdd(tenLopHP) != 0) co_return true;
    ResultSet list = co_await s_.open("FC_KQDK", sql::registeredList(maSV_));
    for (size_t r = 0; r < list.rows.size(); ++r)
      if (cellText(list, "TenLopHP", r) == tenLopHP) {
        ResultSet dropped =
            co_await s_.open("SP_Del_LopHP_SV", sql::drop(maSV_, cellInteger(list, "KeHoachID", r, 0), m_.mac));
        const int64_t err = cellInteger(dropped, "Err", 0, -1);
        if (err != 0) t_->refuse("SP_Del_LopHP_SV", err, cellText(dropped, "NoiDung"));
        break;
      }
    co_await s_.open("FC_KQDK", sql::registeredList(maSV_));
    co_await s_.open("FC_LLSV", sql::studentRecord(maSV_));
    co_return true;
  }

  Task<> leave() { co_await close(); }

 private:
  Task<> startUp() {
    co_await s_.openSession(cred_);
    co_await s_.sendIPHostname("MAC:" + m_.mac + " IP:" + m_.ip, m_.host + "UserName:bench");
    idConnect_ = co_await s_.connect(m_.board, m_.mac, m_.host, m_.ip);
    co_await s_.open("FC_HeThong", sql::kHeThong);
    co_await s_.open("HocKy_Namhoc", sql::kHocKyNamHoc);
    co_await s_.open("GetDateSrv", sql::kGetDateSrv);
    co_await s_.open("NewVersion", sql::newVersionCheck(build::kAppVersion));
    co_await s_.open("ThongBao", sql::kThongBao);
    co_await s_.open("ThongBao", sql::kThongBao2);
    co_await s_.open("Connect_CSDL", sql::kConnectCSDL);
  }

  // Answers the courses of the programme that have sections open for
  // registration and are not passed, in the programme's order.
  Task<std::vector<std::string>> signIn() {
    ResultSet rec = co_await s_.open("FC_LLSV", sql::studentRecord(maSV_));
    if (rec.rows.size() != 1) stop("sign-in: no record for " + maSV_);
    co_await s_.open("SP_MaSV_CTDT", sql::programme(maSV_));
    ResultSet md5 = co_await s_.openInTurn("FC_MD5", sql::md5Pair(o_.password, maSV_));
    const std::string pass = cellText(rec, "Pass");
    if (pass.empty() || pass != cellText(md5, "Pass")) stop("sign-in: wrong password for " + maSV_);
    if (pass == cellText(md5, "PassMaSV")) stop("sign-in: " + maSV_ + " still has the initial password");
    co_await s_.open("FC_CheckPass", sql::checkPass(maSV_, o_.password));
    idConnectSvdk_ = cellInteger(co_await s_.open("SessionRow", sql::sessionRow(idConnect_, maSV_)), "ID", 0, 0);
    co_await s_.open("SP_SVDK_LogOn", sql::logOn(maSV_));
    co_await s_.open("SP_MaSV_CTDT", sql::programme(maSV_));
    co_await s_.open("FC_NganhSinhVien", sql::majors(maSV_));
    ResultSet programme = co_await s_.open("SP_MaSV_CTDT", sql::programme(maSV_, 0));
    ResultSet registered = co_await s_.open("FC_KQDK", sql::registeredList(maSV_));
    std::set<std::string> held;
    for (size_t r = 0; r < registered.rows.size(); ++r)
      if (cellInteger(registered, "TrangThai", r, 0) > 0) held.insert(cellText(registered, "MaHP", r));

    std::vector<std::string> courses;
    for (size_t r = 0; r < programme.rows.size(); ++r) {
      if (cellInteger(programme, "KeHoachID", r, 0) <= 0) continue;
      // Passed (5.5 or more): the client offers no add for it.
      if (cellFloat(programme, "Diem", r) >= 5.5) continue;
      // A student does not ask again for a course already held.
      std::string maHP = cellText(programme, "MaHP", r);
      if (!held.count(maHP)) courses.push_back(std::move(maHP));
    }
    co_return courses;
  }

  // What the client offers: an open section not full by the list it
  // shows; "" when there is none.
  Task<std::string> pickSection(std::string maHP) {
    ResultSet sections = co_await s_.open("SP_MaHP_KeHoachDK", sql::sections(maHP, maSV_, 0));
    std::vector<std::string> open;
    for (size_t r = 0; r < sections.rows.size(); ++r)
      if (cellInteger(sections, "TrangThai", r, 0) == 1 &&
          cellInteger(sections, "SL", r, 0) < cellInteger(sections, "SLMax", r, 0))
        open.push_back(cellText(sections, "TenLopHP", r));
    if (open.empty()) {
      t_->refuse("(section list)", 0, "every section of the course full or closed");
      co_return "";
    }
    co_return open[skewedIndex(open.size(), o_.sectionSkew, rng_)];
  }

  Task<bool> checkAccepts(std::string tenLopHP) {
    ResultSet check = co_await s_.open("SP_HocPhanDK", sql::addCheck(maSV_, tenLopHP, 0));
    lastCheck_ = cellInteger(check, "Error", 0, -1);
    if (lastCheck_ == kAccepted || lastCheck_ == kWarning) co_return true;
    t_->refuse("SP_HocPhanDK", lastCheck_, cellText(check, "NoiDung"));
    co_return false;
  }

  // The confirmation code, then the add; answers its Err (0: accepted). An
  // add whose answer was lost with its server is not sent again before
  // the registered list shows it did not happen.
  Task<int64_t> sendAdd(std::string tenLopHP) {
    if (cellText(co_await s_.open("MaCode", sql::kMaCode), "KQ").size() != 5)
      stop("confirmation code not 5 characters");
    const std::string text = sql::add(maSV_, tenLopHP, m_.mac);
    ++t_->addsSent;
    for (int unknown = 0;;) {
      bool lost = false;
      ResultSet added;
      try {
        added = co_await s_.open("SP_Insert_LopHP_SV", text);
      } catch (const OutcomeUnknown&) {
        lost = true;
      }
      if (!lost) {
        const int64_t err = cellInteger(added, "Err", 0, -1);
        if (err == 0)
          ++t_->addsAccepted;
        else
          t_->refuse("SP_Insert_LopHP_SV", err, cellText(added, "NoiDung"));
        co_return err;
      }
      ResultSet list = co_await s_.open("FC_KQDK", sql::registeredList(maSV_));
      for (size_t r = 0; r < list.rows.size(); ++r)
        if (cellText(list, "TenLopHP", r) == tenLopHP) {
          ++t_->addsFoundDone;
          ++t_->addsAccepted;
          co_return 0;
        }
      if (afterFailure(grpc::StatusCode::UNAVAILABLE, text, ++unknown) != AfterFailure::ReadFirst)
        stop("unavailable: add not registered, resent too often");
    }
  }

  Task<> adds(std::vector<AcceptedAdd>& accepted) {
    auto& courses = courses_;
    int sent = 0;
    // A student whose checks keep refusing gives up, as a person would.
    for (int tries = 0; sent < o_.sectionsPerStudent && tries < 3 * o_.sectionsPerStudent && !courses.empty();
         ++tries) {
      const size_t ci = skewedIndex(courses.size(), o_.courseSkew, rng_);
      const std::string tenLopHP = co_await pickSection(courses[ci]);
      if (tenLopHP.empty()) {
        courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      if (!co_await checkAccepts(tenLopHP)) {
        if (lastCheck_ != kSectionFull && lastCheck_ != kSectionClosed)
          courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      const int64_t err = co_await sendAdd(tenLopHP);
      ++sent;
      if (err == 0) {
        accepted.push_back({maSV_, tenLopHP});
        courses.erase(courses.begin() + static_cast<long>(ci));
      } else if (err != kSectionFull && err != kSectionClosed) {
        courses.erase(courses.begin() + static_cast<long>(ci));
      }
      co_await s_.open("FC_KQDK", sql::registeredList(maSV_));
      co_await s_.open("FC_LLSV", sql::studentRecord(maSV_));
    }
  }

  Task<> close() {
    co_await s_.sendIPHostname("ID:" + std::to_string(idConnect_) + " MAC:" + m_.mac + " IP:" + m_.ip,
                               m_.host + "UserName:bench");
    co_await s_.disConnect(idConnect_, m_.board, m_.mac);
    if (idConnectSvdk_ > 0) co_await s_.open("SessionRow_LogOut", sql::logOut(idConnectSvdk_));
    co_await s_.closeSession();
  }

  [[noreturn]] void stop(const std::string& why) { stopStudent(*t_, why); }

  const RushOptions& o_;
  const Credentials& cred_;
  std::mt19937_64 rng_;
  AsyncSession s_;
  Tally* t_;
  Machine m_;
  std::string maSV_;
  std::vector<std::string> courses_;
  int64_t idConnect_ = 0, idConnectSvdk_ = 0, lastCheck_ = 0;
};

// Runs n coroutines, made by make(i), on the driver together; returns once
// all have ended.
template <class Make>
void runTogether(Driver& d, int n, Make make) {
  std::latch done(std::max(n, 0));
  for (int i = 0; i < n; ++i) spawn(d, make(i), [&done] { done.count_down(); });
  done.wait();
}

// One rush: the students, their channels and the driver all coroutines
// run on. Every member coroutine runs on the driver's thread.
class Rush {
 public:
  explicit Rush(const RushOptions& o)
      : o_(o), cred_(todaysCredentials()), workers_(std::max(1, o.concurrency)),
        nServers_(static_cast<int>(o.servers.size())),
        nChannels_(std::max(channelsFor(o), nServers_)) {
    for (int i = 0; i < nChannels_; ++i) {
      channels_.push_back(benchChannel(o.servers[static_cast<size_t>(i % nServers_)], i));
      stubs_.push_back(wire::v1::Qzv::NewStub(channels_.back()));
    }
  }

  RushResult run() {
    using Clock = std::chrono::steady_clock;
    RushResult r;
    const auto runStart = Clock::now();
    if (!o_.serverPids.empty() && o_.emptyCalls > 0) r.empty = emptyRoundTrips();

    // The group that registers during the storm signs in first, untimed.
    Tally setup;
    std::vector<std::unique_ptr<Student>> early;
    int earlyFailed = 0;  // reported with the group, not dropped unseen
    for (int i = 0; i < o_.overlap; ++i) early.push_back(makeStudent(o_.students + i, setup));
    runTogether(driver_, o_.overlap, [&](int i) { return arriveEarly(early[static_cast<size_t>(i)], earlyFailed); });
    std::erase(early, nullptr);
    storm_ = true;
    std::latch overlapDone(static_cast<std::ptrdiff_t>(early.size()));
    for (auto& s : early) {
      s->countIn(r.overlap.tally);
      spawn(driver_, overlapRounds(*s, r.overlap.tally), [&overlapDone] { overlapDone.count_down(); });
    }

    // Phase sign-in.
    students_.resize(static_cast<size_t>(o_.students));
    const ServerUse beforeSignIn = serverUse(o_.serverPids);
    const double benchBeforeSignIn = benchCpuSeconds();
    const auto signInStart = Clock::now();
    signInStart_ = std::chrono::system_clock::now();
    if (o_.openArrivals)
      runTogether(driver_, o_.students, [&](int i) { return arriveAt(i, r.signIn.tally); });
    else
      runTogether(driver_, workers_, [&](int) { return arriveInTurn(r.signIn.tally); });
    r.signIn.seconds = std::chrono::duration<double>(Clock::now() - signInStart).count();
    r.signIn.server = since(beforeSignIn, serverUse(o_.serverPids));
    r.signIn.benchCpuSeconds = benchCpuSeconds() - benchBeforeSignIn;
    storm_ = false;
    overlapDone.wait();
    for (auto& s : early) s->countIn(setup);
    runTogether(driver_, static_cast<int>(early.size()),
                [&](int i) { return leaveQuietly(*early[static_cast<size_t>(i)]); });

    // Phase window open: every signed-in student at once.
    next_ = 0;
    const ServerUse beforeWindow = serverUse(o_.serverPids);
    const double benchBeforeWindow = benchCpuSeconds();
    const auto windowStart = Clock::now();
    runTogether(driver_, workers_, [&](int) { return registerInTurn(r.window.tally, r.accepted); });
    r.window.seconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
    r.window.server = since(beforeWindow, serverUse(o_.serverPids));
    r.window.benchCpuSeconds = benchCpuSeconds() - benchBeforeWindow;
    r.seconds = std::chrono::duration<double>(Clock::now() - runStart).count();

    r.overlap.seconds = r.signIn.seconds;
    r.overlap.tally.studentsDone = static_cast<int64_t>(early.size()) - r.overlap.tally.studentsFailed;
    r.overlap.tally.studentsFailed += earlyFailed;
    r.signIn.tally.studentsDone = o_.students - r.signIn.tally.studentsFailed;
    return r;
  }

 private:
  // The student's own channel's server first, then each other server.
  std::vector<wire::v1::Qzv::Stub*> stubsFor(int student) {
    const int own = student % nChannels_;
    std::vector<wire::v1::Qzv::Stub*> v{stubs_[static_cast<size_t>(own)].get()};
    for (int k = 1; k < nServers_; ++k) v.push_back(stubs_[static_cast<size_t>((own % nServers_ + k) % nServers_)].get());
    return v;
  }

  std::unique_ptr<Student> makeStudent(int index, Tally& t) {
    return std::make_unique<Student>(o_, cred_, driver_, stubsFor(index), t, index);
  }

  std::chrono::system_clock::time_point arrival(int i) const {
    return signInStart_ + std::chrono::microseconds(int64_t{1000} * o_.rampMs * i / o_.students);
  }

  Task<> arriveEarly(std::unique_ptr<Student>& s, int& failed) {
    try {
      co_await s->arrive();
    } catch (const StudentStopped&) {
      ++failed;
      s.reset();
    }
  }

  Task<> arriveAt(int i, Tally& tally) {
    if (o_.rampMs > 0) co_await sleepUntil(driver_, arrival(i));
    auto s = makeStudent(i, tally);
    try {
      co_await s->arrive();
      students_[static_cast<size_t>(i)] = std::move(s);
    } catch (const StudentStopped&) {
      ++tally.studentsFailed;
    }
  }

  // A worker's share of the sign-in: the next student not yet arrived.
  Task<> arriveInTurn(Tally& tally) {
    for (int i = next_++; i < o_.students; i = next_++) co_await arriveAt(i, tally);
  }

  Task<> overlapRounds(Student& s, Tally& tally) {
    try {
      while (storm_ && co_await s.addAndDrop()) co_await sleepFor(driver_, std::chrono::milliseconds(o_.overlapPauseMs));
    } catch (const StudentStopped&) {
      ++tally.studentsFailed;
    }
  }

  Task<> leaveQuietly(Student& s) {
    try {
      co_await s.leave();
    } catch (const StudentStopped&) {
    }
  }

  Task<> registerInTurn(Tally& tally, std::vector<AcceptedAdd>& accepted) {
    for (int i = next_++; i < o_.students; i = next_++) {
      auto& s = students_[static_cast<size_t>(i)];
      if (!s) continue;
      s->countIn(tally);
      try {
        co_await s->registerAndLeave(accepted);
        ++tally.studentsDone;
      } catch (const StudentStopped&) {
        ++tally.studentsFailed;
      }
      s.reset();
    }
  }

  // Empty round trips at the rush's concurrency, each worker on a session
  // of its own opened beforehand: what the server spends on a call that
  // does no work, in this run, on this machine's load.
  Phase emptyRoundTrips() {
    Phase p;
    Tally setup;
    std::vector<std::mt19937_64> rngs(static_cast<size_t>(workers_));
    std::vector<std::unique_ptr<AsyncSession>> sessions;
    for (int w = 0; w < workers_; ++w)
      sessions.push_back(std::make_unique<AsyncSession>(driver_, stubsFor(w), setup, rngs[static_cast<size_t>(w)]));
    runTogether(driver_, workers_, [&](int w) { return sessions[static_cast<size_t>(w)]->openSession(cred_); });
    for (auto& s : sessions) s->countIn(p.tally);
    int left = o_.emptyCalls;
    const ServerUse before = serverUse(o_.serverPids);
    const double benchBefore = benchCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    runTogether(driver_, workers_, [&](int w) { return echoes(*sessions[static_cast<size_t>(w)], left); });
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.server = since(before, serverUse(o_.serverPids));
    p.benchCpuSeconds = benchCpuSeconds() - benchBefore;
    for (auto& s : sessions) s->countIn(setup);
    runTogether(driver_, workers_, [&](int w) { return closeQuietly(*sessions[static_cast<size_t>(w)]); });
    return p;
  }

  static Task<> echoes(AsyncSession& s, int& left) {
    while (left-- > 0) co_await s.echo();
  }

  static Task<> closeQuietly(AsyncSession& s) {
    try {
      co_await s.closeSession();
    } catch (const StudentStopped&) {
    }
  }

  const RushOptions& o_;
  const Credentials cred_;
  const int workers_, nServers_, nChannels_;
  std::vector<std::shared_ptr<grpc::Channel>> channels_;
  std::vector<std::unique_ptr<wire::v1::Qzv::Stub>> stubs_;
  Driver driver_;  // after the channels: ends before them
  std::vector<std::unique_ptr<Student>> students_;
  std::chrono::system_clock::time_point signInStart_;
  int next_ = 0;            // the next student a worker takes
  std::atomic<bool> storm_{false};
};

}  // namespace

int channelsFor(const RushOptions& o) {
  if (o.channels > 0) return o.channels;
  return std::max(1, o.openArrivals ? o.students : o.concurrency);
}

// CPU seconds so far and resident memory of the given processes.
ServerUse serverUse(const std::vector<int>& pids) {
  ServerUse u;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int pid : pids) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name, which may hold blanks: state is 3rd,
    // utime 14th, stime 15th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) {
        stime = std::stod(field);
        break;
      }
    }
    u.cpuSeconds += (utime + stime) / tick;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) u.rssKiB += std::stol(line.substr(6));
  }
  return u;
}

double benchCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

std::string studentCode(const std::string& firstCode, int index) {
  std::string code = std::to_string(std::stoll(firstCode) + index);
  return std::string(firstCode.size() > code.size() ? firstCode.size() - code.size() : 0, '0') + code;
}

RushResult runRush(const RushOptions& o) { return Rush(o).run(); }

}  // namespace qzv::bench
