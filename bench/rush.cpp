#include "bench/rush.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <set>
#include <thread>

#include "bench/choice.h"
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

struct Machine {
  std::string mac, host, ip, board;
};

Machine machineOf(int index) {
  char mac[13];
  std::snprintf(mac, sizeof mac, "0A%010X", static_cast<unsigned>(index));
  Machine m;
  m.mac = mac;
  m.host = "BENCH-" + std::to_string(index);
  m.ip = "10." + std::to_string((index >> 16) & 255) + "." + std::to_string((index >> 8) & 255) + "." +
         std::to_string(index & 255);
  m.board = "BENCHBOARD" + std::to_string(index);
  return m;
}

struct Course {
  std::string maHP;
};

class Student {
 public:
  Student(const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> ch, Tally& t, int index)
      : o_(o), cred_(cred), rng_(o.seed * 1000003u + static_cast<uint64_t>(index)), s_(std::move(ch), t, rng_),
        t_(&t), m_(machineOf(index)), maSV_(studentCode(o.firstCode, index)) {}

  // Calls from now on count in `t`.
  void countIn(Tally& t) {
    t_ = &t;
    s_.countIn(t);
  }

  // Phase sign-in: start-up and sign-in; the student stays signed in.
  void arrive() {
    startUp();
    courses_ = signIn();
  }

  // Phase window open: the adds, then the close. Accepted adds go to
  // `accepted`.
  void registerAndLeave(std::vector<AcceptedAdd>& accepted) {
    adds(accepted);
    close();
  }

  // One round of a student already registering while others sign in: add
  // a section, then drop it again, so that the next round finds it free.
  // Answers false when nothing was left to try.
  bool addAndDrop() {
    if (courses_.empty()) return false;
    const size_t ci = skewedIndex(courses_.size(), o_.courseSkew, rng_);
    const std::string tenLopHP = pickSection(courses_[ci]);
    if (tenLopHP.empty()) return true;
    if (!checkAccepts(tenLopHP)) return true;
    ResultSet added = sendAdd(tenLopHP);
    if (cellInteger(added, "Err", 0, -1) != 0) return true;
    ResultSet list = s_.open("FC_KQDK", sql::registeredList(maSV_));
    for (size_t r = 0; r < list.rows.size(); ++r)
      if (cellText(list, "TenLopHP", r) == tenLopHP) {
        ResultSet dropped =
            s_.open("SP_Del_LopHP_SV", sql::drop(maSV_, cellInteger(list, "KeHoachID", r, 0), m_.mac));
        const int64_t err = cellInteger(dropped, "Err", 0, -1);
        if (err != 0) t_->refuse("SP_Del_LopHP_SV", err, cellText(dropped, "NoiDung"));
        break;
      }
    s_.open("FC_KQDK", sql::registeredList(maSV_));
    s_.open("FC_LLSV", sql::studentRecord(maSV_));
    return true;
  }

  void leave() { close(); }

 private:
  void startUp() {
    s_.openSession(cred_);
    s_.sendIPHostname("MAC:" + m_.mac + " IP:" + m_.ip, m_.host + "UserName:bench");
    idConnect_ = s_.connect(m_.board, m_.mac, m_.host, m_.ip);
    s_.open("FC_HeThong", sql::kHeThong);
    s_.open("HocKy_Namhoc", sql::kHocKyNamHoc);
    s_.open("GetDateSrv", sql::kGetDateSrv);
    s_.open("NewVersion", sql::newVersionCheck(build::kAppVersion));
    s_.open("ThongBao", sql::kThongBao);
    s_.open("ThongBao", sql::kThongBao2);
    s_.open("Connect_CSDL", sql::kConnectCSDL);
  }

  // Answers the courses of the programme that have sections open for
  // registration and are not passed, in the programme's order.
  std::vector<std::string> signIn() {
    ResultSet rec = s_.open("FC_LLSV", sql::studentRecord(maSV_));
    if (rec.rows.size() != 1) stop("sign-in: no record for " + maSV_);
    s_.open("SP_MaSV_CTDT", sql::programme(maSV_));
    ResultSet md5 = s_.open("FC_MD5", sql::md5Pair(o_.password, maSV_));
    const std::string pass = cellText(rec, "Pass");
    if (pass.empty() || pass != cellText(md5, "Pass")) stop("sign-in: wrong password for " + maSV_);
    if (pass == cellText(md5, "PassMaSV")) stop("sign-in: " + maSV_ + " still has the initial password");
    s_.open("FC_CheckPass", sql::checkPass(maSV_, o_.password));
    idConnectSvdk_ = cellInteger(s_.open("SessionRow", sql::sessionRow(idConnect_, maSV_)), "ID", 0, 0);
    s_.open("SP_SVDK_LogOn", sql::logOn(maSV_));
    s_.open("SP_MaSV_CTDT", sql::programme(maSV_));
    s_.open("FC_NganhSinhVien", sql::majors(maSV_));
    ResultSet programme = s_.open("SP_MaSV_CTDT", sql::programme(maSV_, 0));
    ResultSet registered = s_.open("FC_KQDK", sql::registeredList(maSV_));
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
    return courses;
  }

  // What the client offers: an open section not full by the list it
  // shows; "" when there is none.
  std::string pickSection(const std::string& maHP) {
    ResultSet sections = s_.open("SP_MaHP_KeHoachDK", sql::sections(maHP, maSV_, 0));
    std::vector<std::string> open;
    for (size_t r = 0; r < sections.rows.size(); ++r)
      if (cellInteger(sections, "TrangThai", r, 0) == 1 &&
          cellInteger(sections, "SL", r, 0) < cellInteger(sections, "SLMax", r, 0))
        open.push_back(cellText(sections, "TenLopHP", r));
    if (open.empty()) {
      t_->refuse("(section list)", 0, "every section of the course full or closed");
      return "";
    }
    return open[skewedIndex(open.size(), o_.sectionSkew, rng_)];
  }

  bool checkAccepts(const std::string& tenLopHP) {
    ResultSet check = s_.open("SP_HocPhanDK", sql::addCheck(maSV_, tenLopHP, 0));
    lastCheck_ = cellInteger(check, "Error", 0, -1);
    if (lastCheck_ == kAccepted || lastCheck_ == kWarning) return true;
    t_->refuse("SP_HocPhanDK", lastCheck_, cellText(check, "NoiDung"));
    return false;
  }

  ResultSet sendAdd(const std::string& tenLopHP) {
    if (cellText(s_.open("MaCode", sql::kMaCode), "KQ").size() != 5) stop("confirmation code not 5 characters");
    ResultSet added = s_.open("SP_Insert_LopHP_SV", sql::add(maSV_, tenLopHP, m_.mac));
    ++t_->addsSent;
    const int64_t err = cellInteger(added, "Err", 0, -1);
    if (err == 0)
      ++t_->addsAccepted;
    else
      t_->refuse("SP_Insert_LopHP_SV", err, cellText(added, "NoiDung"));
    return added;
  }

  void adds(std::vector<AcceptedAdd>& accepted) {
    auto& courses = courses_;
    int sent = 0;
    // A student whose checks keep refusing gives up, as a person would.
    for (int tries = 0; sent < o_.sectionsPerStudent && tries < 3 * o_.sectionsPerStudent && !courses.empty();
         ++tries) {
      const size_t ci = skewedIndex(courses.size(), o_.courseSkew, rng_);
      const std::string tenLopHP = pickSection(courses[ci]);
      if (tenLopHP.empty()) {
        courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      if (!checkAccepts(tenLopHP)) {
        if (lastCheck_ != kSectionFull && lastCheck_ != kSectionClosed)
          courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      ResultSet added = sendAdd(tenLopHP);
      ++sent;
      const int64_t err = cellInteger(added, "Err", 0, -1);
      if (err == 0) {
        accepted.push_back({maSV_, tenLopHP});
        courses.erase(courses.begin() + static_cast<long>(ci));
      } else if (err != kSectionFull && err != kSectionClosed) {
        courses.erase(courses.begin() + static_cast<long>(ci));
      }
      s_.open("FC_KQDK", sql::registeredList(maSV_));
      s_.open("FC_LLSV", sql::studentRecord(maSV_));
    }
  }

  void close() {
    s_.sendIPHostname("ID:" + std::to_string(idConnect_) + " MAC:" + m_.mac + " IP:" + m_.ip,
                      m_.host + "UserName:bench");
    s_.disConnect(idConnect_, m_.board, m_.mac);
    if (idConnectSvdk_ > 0) s_.open("SessionRow_LogOut", sql::logOut(idConnectSvdk_));
    s_.closeSession();
  }

  [[noreturn]] void stop(const std::string& why) {
    ++t_->errors[why.substr(0, why.find(" for "))];
    throw StudentStopped(why);
  }

  const RushOptions& o_;
  const Credentials& cred_;
  std::mt19937_64 rng_;
  StudentSession s_;
  Tally* t_;
  Machine m_;
  std::string maSV_;
  std::vector<std::string> courses_;
  int64_t idConnect_ = 0, idConnectSvdk_ = 0, lastCheck_ = 0;
};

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

ServerUse since(const ServerUse& before, const ServerUse& now) { return {now.cpuSeconds - before.cpuSeconds, now.rssKiB}; }

std::shared_ptr<grpc::Channel> makeChannel(const std::string& server, int n) {
  grpc::ChannelArguments args;
  // Channels to one address share their connection unless told otherwise;
  // a separate channel must mean a separate connection here.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  args.SetInt("qzv.bench.channel", n);
  args.SetMaxReceiveMessageSize(256 << 20);
  return grpc::CreateCustomChannel(server, grpc::InsecureChannelCredentials(), args);
}

}  // namespace

std::string studentCode(const std::string& firstCode, int index) {
  std::string code = std::to_string(std::stoll(firstCode) + index);
  return std::string(firstCode.size() > code.size() ? firstCode.size() - code.size() : 0, '0') + code;
}

RushResult runRush(const RushOptions& o) {
  using Clock = std::chrono::steady_clock;
  const Credentials cred = todaysCredentials();
  const int workers = std::max(1, o.concurrency);
  const int nChannels = std::max<int>(o.channels > 0 ? o.channels : workers, static_cast<int>(o.servers.size()));
  std::vector<std::shared_ptr<grpc::Channel>> channels;
  for (int i = 0; i < nChannels; ++i) channels.push_back(makeChannel(o.servers[i % o.servers.size()], i));
  auto channelOf = [&](int student) { return channels[static_cast<size_t>(student % nChannels)]; };

  RushResult r;
  const auto runStart = Clock::now();

  // The group that registers during the storm signs in first, untimed.
  std::vector<std::unique_ptr<Student>> early;
  Tally setup;
  int earlyFailed = 0;  // reported with the group, not dropped unseen
  for (int i = 0; i < o.overlap; ++i) {
    auto s = std::make_unique<Student>(o, cred, channelOf(i), setup, o.students + i);
    try {
      s->arrive();
      early.push_back(std::move(s));
    } catch (const StudentStopped&) {
      ++earlyFailed;
    }
  }
  std::atomic<bool> storm{true};
  std::vector<Tally> overlapTallies(early.size());
  std::vector<std::thread> overlapThreads;
  for (size_t i = 0; i < early.size(); ++i)
    overlapThreads.emplace_back([&, i] {
      Student& s = *early[i];
      s.countIn(overlapTallies[i]);
      try {
        while (storm.load() && s.addAndDrop())
          std::this_thread::sleep_for(std::chrono::milliseconds(o.overlapPauseMs));
      } catch (const StudentStopped&) {
        ++overlapTallies[i].studentsFailed;
      }
    });

  // Phase sign-in.
  std::vector<std::unique_ptr<Student>> students(static_cast<size_t>(o.students));
  std::vector<Tally> signInTallies(static_cast<size_t>(workers)), windowTallies(static_cast<size_t>(workers));
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  const ServerUse beforeSignIn = serverUse(o.serverPids);
  const auto signInStart = Clock::now();
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      auto& tally = signInTallies[static_cast<size_t>(w)];
      for (int i = next++; i < o.students; i = next++) {
        if (o.rampMs > 0)
          std::this_thread::sleep_until(signInStart + std::chrono::microseconds(int64_t{1000} * o.rampMs * i /
                                                                                 o.students));
        auto s = std::make_unique<Student>(o, cred, channelOf(i), tally, i);
        try {
          s->arrive();
          students[static_cast<size_t>(i)] = std::move(s);
        } catch (const StudentStopped&) {
          ++tally.studentsFailed;
        }
      }
    });
  for (auto& t : threads) t.join();
  r.signIn.seconds = std::chrono::duration<double>(Clock::now() - signInStart).count();
  const ServerUse afterSignIn = serverUse(o.serverPids);
  r.signIn.server = since(beforeSignIn, afterSignIn);
  storm = false;
  for (auto& t : overlapThreads) t.join();
  for (auto& s : early) {
    try {
      s->countIn(setup);
      s->leave();
    } catch (const StudentStopped&) {
    }
  }

  // Phase window open: every signed-in student at once.
  threads.clear();
  next = 0;
  std::vector<std::vector<AcceptedAdd>> accepted(static_cast<size_t>(workers));
  const ServerUse beforeWindow = serverUse(o.serverPids);
  const auto windowStart = Clock::now();
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      auto& tally = windowTallies[static_cast<size_t>(w)];
      for (int i = next++; i < o.students; i = next++) {
        auto& s = students[static_cast<size_t>(i)];
        if (!s) continue;
        s->countIn(tally);
        try {
          s->registerAndLeave(accepted[static_cast<size_t>(w)]);
          ++tally.studentsDone;
        } catch (const StudentStopped&) {
          ++tally.studentsFailed;
        }
        s.reset();
      }
    });
  for (auto& t : threads) t.join();
  r.window.seconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
  r.window.server = since(beforeWindow, serverUse(o.serverPids));
  r.seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
  r.overlap.seconds = r.signIn.seconds;
  for (auto& t : signInTallies) r.signIn.tally.merge(std::move(t));
  for (auto& t : windowTallies) r.window.tally.merge(std::move(t));
  for (auto& t : overlapTallies) r.overlap.tally.merge(std::move(t));
  r.overlap.tally.studentsDone = static_cast<int64_t>(early.size()) - r.overlap.tally.studentsFailed;
  r.overlap.tally.studentsFailed += earlyFailed;
  r.signIn.tally.studentsDone = o.students - r.signIn.tally.studentsFailed;
  for (auto& a : accepted) r.accepted.insert(r.accepted.end(), a.begin(), a.end());
  return r;
}

}  // namespace qzv::bench
