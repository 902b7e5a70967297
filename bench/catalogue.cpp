/*
 * Measures catalogue searches. One session opened with today's credentials sends twenty warm-up
 * searches and resets the tally. It then times o.searches searches whose criteria pick draws from
 * fixed lists of titles, authors and barcodes. It reports rows per search, searches that found
 * nothing, latency percentiles and every error, and answers false when any error was tallied.
 */
#include "bench/catalogue.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/stats.h"
#include "bench/student_session.h"
#include "common/sql_text.h"

namespace qzv::bench {
namespace {

// The library tab's statement, byte for byte.
std::string searchStatement(const std::string& ten, const std::string& tacGia, const std::string& maVach) {
  // Each criterion goes through nQuoted; an empty one is passed as an empty quoted string, and the
  // fourth argument is always N''.
  return "Select * From FC_TV_TraCuu(" + nQuoted(ten) + "," + nQuoted(tacGia) + "," + nQuoted(maVach) + ",N'') ";
}

struct Criteria {
  std::string ten, tacGia, maVach;
};

Criteria pick(std::mt19937_64& rng) {
  static const std::vector<std::string> titles = {
      "toan cao cap", "Toán cao cấp", "giai tich", "đại số tuyến tính", "xac suat thong ke", "vật lý",
      "kinh te vi mo", "co so du lieu", "Mạng máy tính", "tri tue nhan tao", "ke toan", "quan tri hoc",
      "marketing", "phap luat dai cuong", "lich su viet nam", "Kỹ thuật điện", "dien tu so", "lap trinh",
      "cau truc du lieu", "he dieu hanh", "tài chính doanh nghiệp", "tam ly hoc", "bai tap", "giao trinh triet hoc",
      "vat lieu xay dung", "thuy luc", "sinh hoc phan tu", "tieng anh chuyen nganh", "quy hoach do thi", "luat dan su"};
  static const std::vector<std::string> authors = {"nguyen van", "Trần Thị", "le minh", "pham duc", "Hoàng",
                                                   "vu thi ngan", "do gia", "bui khanh", "Ngô Thanh", "ly quoc"};
  std::uniform_int_distribution<int> kind(0, 9), title(0, static_cast<int>(titles.size()) - 1),
      author(0, static_cast<int>(authors.size()) - 1), barcode(1, 200000);
  // k runs from 0 to 9. 0 to 5 (six in ten) search a title only, 6 an author only, 7 an author and
  // a title, and 8 or 9 a barcode only.
  const int k = kind(rng);
  Criteria c;
  if (k <= 5) c.ten = titles[static_cast<size_t>(title(rng))];
  if (k == 6 || k == 7) c.tacGia = authors[static_cast<size_t>(author(rng))];
  if (k == 7) c.ten = titles[static_cast<size_t>(title(rng))];
  if (k >= 8) {
    char b[16];
    // Eight zero-padded digits: 4217 gives TV00004217.
    std::snprintf(b, sizeof b, "TV%08d", barcode(rng));
    c.maVach = b;
  }
  return c;
}

}  // namespace

bool runCatalogueSearch(const CatalogueOptions& o, std::ostream& out) {
  grpc::ChannelArguments args;
  // Receive limit of 256 MiB, so a search that matches many rows is not refused for its size.
  args.SetMaxReceiveMessageSize(256 << 20);
  auto channel = grpc::CreateCustomChannel(o.server, grpc::InsecureChannelCredentials(), args);
  Tally tally;
  std::mt19937_64 rng(o.seed);
  StudentSession s(channel, tally, rng);
  s.openSession(todaysCredentials());

  // A few searches first: connections, caches and the statement's shape.
  for (int i = 0; i < 20; ++i) {
    Criteria c = pick(rng);
    s.open("warm-up", searchStatement(c.ten, c.tacGia, c.maVach));
  }
  // Discards the warm-up's latencies and errors, so only measured searches reach the report and
  // the result.
  tally = Tally{};
  int64_t rows = 0, empty = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < o.searches; ++i) {
    Criteria c = pick(rng);
    ResultSet r = s.open("FC_TV_TraCuu", searchStatement(c.ten, c.tacGia, c.maVach));
    rows += static_cast<int64_t>(r.rows.size());
    if (r.rows.empty()) ++empty;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.closeSession();

  Percentiles p = percentiles(tally.latencyUs["FC_TV_TraCuu"]);
  out << "catalogue: " << o.searches << " searches in " << seconds << " s, " << rows << " rows ("
      << static_cast<double>(rows) / o.searches << " a search, " << empty << " searches found nothing)\n";
  out << "latency ms: p50 " << p.p50Ms << ", p95 " << p.p95Ms << ", p99 " << p.p99Ms << ", max " << p.maxMs << "\n";
  for (const auto& [what, n] : tally.errors) out << "error: " << what << " x" << n << "\n";
  return tally.errors.empty();
}

}  // namespace qzv::bench
