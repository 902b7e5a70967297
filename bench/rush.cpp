#include "bench/rush.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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
  Student(const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> ch, Tally& t,
          std::mt19937_64& rng, int index)
      : o_(o), cred_(cred), s_(std::move(ch), t, rng), t_(t), rng_(rng), m_(machineOf(index)),
        maSV_(studentCode(o.firstCode, index)) {}

  // Start-up, sign-in, the adds, close. Accepted adds go to `accepted`.
  void run(std::vector<AcceptedAdd>& accepted) {
    startUp();
    std::vector<std::string> courses = signIn();
    adds(courses, accepted);
    close();
  }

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

  void adds(std::vector<std::string> courses, std::vector<AcceptedAdd>& accepted) {
    int sent = 0;
    // A student whose checks keep refusing gives up, as a person would.
    for (int tries = 0; sent < o_.sectionsPerStudent && tries < 3 * o_.sectionsPerStudent && !courses.empty();
         ++tries) {
      const size_t ci = skewedIndex(courses.size(), o_.courseSkew, rng_);
      const std::string maHP = courses[ci];
      ResultSet sections = s_.open("SP_MaHP_KeHoachDK", sql::sections(maHP, maSV_, 0));
      // What the client offers: open sections not full by the list it shows.
      std::vector<std::string> open;
      for (size_t r = 0; r < sections.rows.size(); ++r)
        if (cellInteger(sections, "TrangThai", r, 0) == 1 &&
            cellInteger(sections, "SL", r, 0) < cellInteger(sections, "SLMax", r, 0))
          open.push_back(cellText(sections, "TenLopHP", r));
      if (open.empty()) {
        t_.refuse("(section list)", 0, "every section of the course full or closed");
        courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      const std::string tenLopHP = open[skewedIndex(open.size(), o_.sectionSkew, rng_)];
      ResultSet check = s_.open("SP_HocPhanDK", sql::addCheck(maSV_, tenLopHP, 0));
      const int64_t error = cellInteger(check, "Error", 0, -1);
      if (error != kAccepted && error != kWarning) {
        t_.refuse("SP_HocPhanDK", error, cellText(check, "NoiDung"));
        if (error != kSectionFull && error != kSectionClosed) courses.erase(courses.begin() + static_cast<long>(ci));
        continue;
      }
      if (cellText(s_.open("MaCode", sql::kMaCode), "KQ").size() != 5) stop("confirmation code not 5 characters");
      ResultSet added = s_.open("SP_Insert_LopHP_SV", sql::add(maSV_, tenLopHP, m_.mac));
      ++sent;
      ++t_.addsSent;
      const int64_t err = cellInteger(added, "Err", 0, -1);
      if (err == 0) {
        ++t_.addsAccepted;
        accepted.push_back({maSV_, tenLopHP});
        courses.erase(courses.begin() + static_cast<long>(ci));
      } else {
        t_.refuse("SP_Insert_LopHP_SV", err, cellText(added, "NoiDung"));
        if (err != kSectionFull && err != kSectionClosed) courses.erase(courses.begin() + static_cast<long>(ci));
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
    ++t_.errors[why.substr(0, why.find(" for "))];
    throw StudentStopped(why);
  }

  const RushOptions& o_;
  const Credentials& cred_;
  StudentSession s_;
  Tally& t_;
  std::mt19937_64& rng_;
  Machine m_;
  std::string maSV_;
  int64_t idConnect_ = 0, idConnectSvdk_ = 0;
};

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
  const Credentials cred = todaysCredentials();
  const int workers = std::max(1, o.concurrency);
  const int nChannels = o.channels > 0 ? o.channels : workers;
  std::vector<std::shared_ptr<grpc::Channel>> channels;
  for (int i = 0; i < nChannels; ++i) channels.push_back(makeChannel(o.server, i));

  std::atomic<int> next{0};
  std::vector<Tally> tallies(static_cast<size_t>(workers));
  std::vector<std::vector<AcceptedAdd>> accepted(static_cast<size_t>(workers));
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      std::mt19937_64 rng(o.seed * 1000003u + static_cast<uint64_t>(w));
      auto& tally = tallies[static_cast<size_t>(w)];
      for (int i = next++; i < o.students; i = next++) {
        try {
          Student(o, cred, channels[static_cast<size_t>(w % nChannels)], tally, rng, i)
              .run(accepted[static_cast<size_t>(w)]);
          ++tally.studentsDone;
        } catch (const StudentStopped&) {
          ++tally.studentsFailed;
        }
      }
    });
  for (auto& t : threads) t.join();
  RushResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto& t : tallies) r.tally.merge(std::move(t));
  for (auto& a : accepted) r.accepted.insert(r.accepted.end(), a.begin(), a.end());
  return r;
}

}  // namespace qzv::bench
