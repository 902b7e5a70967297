// The metrics registry's text and the scrape endpoint.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/net/metrics.h"
#include "server/net/metrics_http.h"

namespace qzv::metrics {
namespace {

// Label values escape quotes, backslashes and newlines, while HELP text escapes only backslashes
// and newlines and keeps its quotes. Two adds with the same labels sum into one sample, so Open
// reads 1 + 2 = 3.
TEST(Metrics, CountersAndHistogramsRenderAsTheTextFormatAsks) {
  Registry r;
  Family& c = r.counter("t_calls_total", "Calls\nby \"method\"", {"method"});
  c.add({"Open"});
  c.add({"Open"}, 2);
  c.add({"a\"b\\c\nd"});
  // The bounds are given out of order, yet the rendered buckets come out sorted. The test expects
  // 0.1 printed with 17 significant digits, as 0.10000000000000001.
  Family& h = r.histogram("t_seconds", "Time", {"kind"}, {0.5, 0.1, 1});
  // Buckets are cumulative. 0.05 falls in every bucket, 0.5 in the 0.5 and 1 buckets, and 3 only
  // in +Inf, giving counts 1, 2, 2, 3.
  h.observe({"select"}, 0.05);
  h.observe({"select"}, 0.5);  // a bucket's bound is inclusive
  // The sum is 0.05 + 0.5 + 3 = 3.55, which the expected text prints as 3.5499999999999998.
  h.observe({"select"}, 3);
  EXPECT_EQ(r.render(),
            "# HELP t_calls_total Calls\\nby \"method\"\n"
            "# TYPE t_calls_total counter\n"
            "t_calls_total{method=\"Open\"} 3\n"
            "t_calls_total{method=\"a\\\"b\\\\c\\nd\"} 1\n"
            "# HELP t_seconds Time\n"
            "# TYPE t_seconds histogram\n"
            "t_seconds_bucket{kind=\"select\",le=\"0.10000000000000001\"} 1\n"
            "t_seconds_bucket{kind=\"select\",le=\"0.5\"} 2\n"
            "t_seconds_bucket{kind=\"select\",le=\"1\"} 2\n"
            "t_seconds_bucket{kind=\"select\",le=\"+Inf\"} 3\n"
            "t_seconds_sum{kind=\"select\"} 3.5499999999999998\n"
            "t_seconds_count{kind=\"select\"} 3\n");
  EXPECT_EQ(c.value({"Open"}), 3);
  // Asking twice for one name answers the same family.
  EXPECT_EQ(&r.counter("t_calls_total", "", {"method"}), &c);
}

TEST(Metrics, CollectorsLiveAsLongAsTheirHandle) {
  Registry r;
  {
    // The collector stays registered only while this handle lives, so once the block ends the
    // render below is empty.
    Registry::Handle h = r.addCollector([](std::string& out) { writeSample(out, "t_up", {}, 1); });
    EXPECT_EQ(r.render(), "t_up 1\n");
    // One that throws leaves only its own part out.
    Registry::Handle bad = r.addCollector([](std::string& out) {
      out += "half";
      throw std::runtime_error("store busy");
    });
    // The text the throwing collector wrote before it threw ("half") must not appear in the
    // output.
    EXPECT_EQ(r.render(), "t_up 1\n");
  }
  EXPECT_EQ(r.render(), "");
}

TEST(Metrics, StatementKindsComeFromAClosedSet) {
  // Stands in for the procedure lookup: either spelling maps to one canonical name, and any other
  // name maps to no name.
  auto known = [](std::string_view n) { return n == "sp_insert_lophp_sv" || n == "SP_Insert_LopHP_SV" ? std::string("SP_Insert_LopHP_SV") : std::string(); };
  struct Case {
    const char* text;
    const char* kind;
    const char* procedure;
  } cases[] = {
      {"Select * From FC_LLSV('21000001')", "select", ""},
      {"SET DATEFORMAT dmy; Select GetDate() as D", "select", ""},
      {"Exec SP_Insert_LopHP_SV '21000001','X','PC'", "exec", "SP_Insert_LopHP_SV"},
      {"exec dbo.sp_insert_lophp_sv '1','2','3'", "exec", "SP_Insert_LopHP_SV"},
      {"Declare @ND nvarchar(10) Select @ND = N'x' Exec SP_Insert_LopHP_SV @ND", "exec", "SP_Insert_LopHP_SV"},
      {"Exec SP_Chosen_By_A_Caller_0001", "exec", ""},  // unknown names do not become labels
      {"Select N'Exec SP_Insert_LopHP_SV'", "select", ""},
      {"Update X Set A = 1", "other", ""},
      {"Select 1 -- comment", "other", ""},
      {"", "other", ""},
  };
  for (const Case& c : cases) {
    // The table expects that an Exec inside a string literal does not count, that a trailing line
    // comment yields "other", and that an unknown procedure keeps the kind but gets no label.
    StatementKind k = statementKind(c.text, known);
    EXPECT_EQ(k.kind, c.kind) << c.text;
    EXPECT_EQ(k.procedure, c.procedure) << c.text;
  }
}

// Sends one request to the loopback port and returns everything received, or an empty string when
// the connect fails.
std::string ask(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string resp;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    // Reads until recv returns 0 or fails, so this returns only after the server closes the
    // connection.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) resp.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return resp;
}

TEST(Metrics, EndpointAnswersGetMetricsOnly) {
  // Port 0 lets the system pick a free port, and port() reports the one that was bound.
  net::MetricsListener l("127.0.0.1:0", [] { return std::string("t_up 1\n"); });
  ASSERT_GT(l.port(), 0);
  std::string ok = ask(l.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  // rfind with position 0 tests for a prefix: the reply is HTTP/1.0 even though the request was
  // HTTP/1.1.
  EXPECT_EQ(ok.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << ok;
  EXPECT_NE(ok.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  // The body is the last 7 bytes, the length of "t_up 1\n".
  EXPECT_EQ(ok.substr(ok.size() - 7), "t_up 1\n");
  EXPECT_EQ(ask(l.port(), "GET / HTTP/1.0\r\n\r\n").rfind("HTTP/1.0 404", 0), 0u);
  EXPECT_EQ(ask(l.port(), "POST /metrics HTTP/1.0\r\n\r\n").rfind("HTTP/1.0 405", 0), 0u);
  // 9000 bytes with no line break must be answered with 431 rather than a hang.
  EXPECT_EQ(ask(l.port(), std::string(9000, 'A')).rfind("HTTP/1.0 431", 0), 0u);
  // Another listener on the same port is refused.
  EXPECT_THROW(net::MetricsListener("127.0.0.1:" + std::to_string(l.port()), [] { return std::string(); }),
               std::runtime_error);
}

}  // namespace
}  // namespace qzv::metrics
