/*
 * Measures how a running server copes with several large Open calls arriving together, and what
 * they do to its resident memory. runUploads builds one payload and opens one channel and session
 * per client, signed in as a student when one is given. For each round it starts one thread per
 * client, each sending the same statement with the payload as `para`, and joins them all before
 * the next round. Meanwhile a sampler thread reads the server's memory from /proc every 10 ms. The
 * answers are tallied by their text and printed with the memory figures, and a last session on the
 * first channel then runs a small statement.
 */
#include "bench/uploads.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/statements.h"
#include "bench/student_session.h"
#include "common/pack.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::bench {
namespace {

namespace w = qzv::wire::v1;

// VmRSS and VmHWM of a process, in KiB.
std::pair<long, long> residentKiB(int pid) {
  // Reads the kernel's status file for the process. A line such as "VmRSS:   123456 kB" gives
  // 123456, because stol skips the leading spaces and stops at " kB". A missing file or line
  // leaves 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long rss = 0, hwm = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
  }
  return {rss, hwm};
}

std::string payload(const UploadOptions& o) {
  // The fixed seed gives the same bytes on every run, so runs can be compared. The size is `mib`
  // MiB: 60 gives 62914560 bytes, a multiple of 8, so the loop fills every byte.
  std::mt19937_64 rng(7);
  std::string bytes(static_cast<size_t>(o.mib) << 20, '\0');
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const uint64_t r = rng();
    std::memcpy(&bytes[i], &r, 8);
  }
  if (!o.packedPdf) return bytes;
  // Random bytes hardly pack: the packed file is about as large.
  bytes.replace(0, 5, "%PDF-");
  return CompressMomoryStream(bytes);
}

}  // namespace

bool runUploads(const UploadOptions& o, std::ostream& out) {
  const std::string file = payload(o);
  grpc::ChannelArguments args;
  // -1 lifts gRPC's message size limits, so large payloads are refused neither when sent nor in
  // the reply.
  args.SetMaxSendMessageSize(-1);
  args.SetMaxReceiveMessageSize(-1);
  struct Client {
    std::shared_ptr<grpc::Channel> channel;
    std::string token;
  };
  std::vector<Client> clients;
  Tally tally;
  std::mt19937_64 rng(1);
  for (int i = 0; i < o.uploads; ++i) {
    // A channel argument of its own keeps each client on its own connection.
    args.SetInt("qzv.bench.client", i);
    auto channel = grpc::CreateCustomChannel(o.server, grpc::InsecureChannelCredentials(), args);
    StudentSession s(channel, tally, rng);
    // The StudentSession ends with the loop body; only its channel and token are kept for the
    // upload.
    s.openSession(todaysCredentials());
    if (!o.student.empty()) {
      // The run id from connect goes into the session row, so these sign-in steps must run in this
      // order.
      const int64_t run = s.connect("BOARD-UP-" + std::to_string(i), "0A1B2C3D4E5F", "upload-" + std::to_string(i),
                                    "10.0.0.9");
      s.open("FC_LLSV", sql::studentRecord(o.student));
      s.open("FC_MD5", sql::md5Pair(o.password, o.student));
      s.open("SessionRow", sql::sessionRow(run, o.student));
      s.open("SP_SVDK_LogOn", sql::logOn(o.student));
    }
    clients.push_back({channel, s.token()});
  }
  // Read after every client is set up, so the baseline already includes their sessions.
  const auto before = residentKiB(o.serverPid);
  out << "uploads: " << o.uploads << " x " << file.size() / (1 << 20) << " MiB (" << file.size() << " bytes), "
      << o.rounds << " round(s): " << o.statement << "\n";
  out << "server before: resident " << before.first / 1024 << " MiB, high-water " << before.second / 1024 << " MiB\n";

  std::atomic<bool> running{true};
  // Starts at the memory read before, so the printed peak is never below it.
  long peak = before.first;
  std::thread sampler([&] {
    while (running) {
      peak = std::max(peak, residentKiB(o.serverPid).first);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::map<std::string, int> answers;
  std::mutex answersMutex;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < o.rounds; ++round) {
    std::vector<std::thread> threads;
    // Each thread gets its own copy of `c`; all threads of a round run at once and are joined
    // before the next round starts.
    for (const Client& c : clients)
      threads.emplace_back([&, c] {
        auto stub = w::Qzv::NewStub(c.channel);
        grpc::ClientContext ctx;
        ctx.AddMetadata("qzv-session", c.token);
        // Five minutes leaves room for the server to take in a large file under load. A call still
        // waiting after that ends with a deadline error, which is counted like any other answer.
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(5));
        w::OpenRequest req;
        req.set_command_text(o.statement);
        req.set_para(file);
        w::ResultSet reply;
        grpc::Status st = stub->Open(&ctx, req, &reply);
        // Answers are grouped by their text: the status code and message, or "OK" followed by the
        // second value of the first row when the reply has one. Eight identical successes print as
        // a single "8 x OK ..." line.
        std::string what = st.ok() ? "OK" : std::to_string(st.error_code()) + " " + st.error_message();
        if (st.ok() && reply.rows_size() > 0 && reply.rows(0).values_size() > 1)
          what += " " + reply.rows(0).values(1).text();
        std::lock_guard<std::mutex> lock(answersMutex);
        ++answers[what];
      });
    for (auto& t : threads) t.join();
  }
  // The time covers every round, from the first send to the last join.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  running = false;
  sampler.join();
  const auto after = residentKiB(o.serverPid);
  for (const auto& [what, n] : answers) out << "  " << n << " x " << what << "\n";
  out << "took " << seconds << " s\n";
  out << "server after: resident " << after.first / 1024 << " MiB; sampled peak " << peak / 1024
      << " MiB; high-water " << after.second / 1024 << " MiB (" << (after.second - before.first) / 1024
      << " MiB above the resident memory before)\n";

  // Still answering?
  StudentSession probe(clients.front().channel, tally, rng);
  probe.openSession(todaysCredentials());
  probe.open("HocKy_Namhoc", sql::kHocKyNamHoc);
  return true;
}

}  // namespace qzv::bench
