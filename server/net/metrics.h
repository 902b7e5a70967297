#pragma once
// A small metrics registry and its Prometheus text exposition (format
// 0.0.4). Counters, gauges and histograms with labels; values that live
// elsewhere (sessions in the store, the password pool) are read at scrape
// time by collectors. Label values must come from closed sets (method
// names, status codes, statement kinds), never from what a caller sends.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qzv::metrics {

enum class Type { Counter, Gauge, Histogram };

// One metric family: a name, its help text, its label names and one series
// per set of label values.
class Family {
 public:
  Family(std::string name, std::string help, Type type, std::vector<std::string> labelNames,
         std::vector<double> buckets = {});

  // Counters and gauges. Label values in the order of the label names.
  void add(const std::vector<std::string>& labelValues, double by = 1);
  void set(const std::vector<std::string>& labelValues, double value);
  // Histograms.
  void observe(const std::vector<std::string>& labelValues, double value);

  // The value of one counter or gauge series (0 when absent): tests, tools.
  double value(const std::vector<std::string>& labelValues) const;
  const std::string& name() const { return name_; }

  void render(std::string& out) const;

 private:
  struct Series {
    double value = 0;
    std::vector<uint64_t> bucketCounts;  // histograms: per bucket, not cumulative
    double sum = 0;
    uint64_t count = 0;
  };
  Series& series(const std::vector<std::string>& labelValues);

  const std::string name_, help_;
  const Type type_;
  const std::vector<std::string> labelNames_;
  const std::vector<double> buckets_;
  mutable std::mutex m_;
  std::map<std::vector<std::string>, Series> series_;
};

// Appends the text of families whose values are read at scrape time.
using Collector = std::function<void(std::string& out)>;

class Registry {
 public:
  Family& counter(const std::string& name, const std::string& help, std::vector<std::string> labelNames = {});
  Family& gauge(const std::string& name, const std::string& help, std::vector<std::string> labelNames = {});
  Family& histogram(const std::string& name, const std::string& help, std::vector<std::string> labelNames,
                    std::vector<double> buckets);

  // A collector stays registered as long as the handle lives.
  class Handle {
   public:
    Handle() = default;
    Handle(Registry* r, uint64_t id) : r_(r), id_(id) {}
    Handle(Handle&& o) noexcept : r_(o.r_), id_(o.id_) { o.r_ = nullptr; }
    Handle& operator=(Handle&& o) noexcept;
    ~Handle();

   private:
    Registry* r_ = nullptr;
    uint64_t id_ = 0;
  };
  [[nodiscard]] Handle addCollector(Collector c);

  std::string render() const;

 private:
  Family& add(std::unique_ptr<Family> f);
  mutable std::mutex m_;
  std::vector<std::unique_ptr<Family>> families_;
  std::map<uint64_t, Collector> collectors_;
  uint64_t nextId_ = 1;
};

// The registry of the process.
Registry& registry();

// The text of one sample line, names and values escaped as the format asks.
void writeHeader(std::string& out, std::string_view name, std::string_view help, Type type);
void writeSample(std::string& out, std::string_view name,
                 const std::vector<std::pair<std::string, std::string>>& labels, double value);

// Latency buckets in seconds, from a cached point read to a stalled write.
const std::vector<double>& latencyBuckets();

// The server's own instruments.
struct ServerMetrics {
  Family& callsHandled;      // qzv_grpc_server_handled_total{grpc_service,grpc_method,grpc_code}
  Family& callSeconds;       // qzv_grpc_server_handling_seconds{grpc_service,grpc_method}
  Family& callsInFlight;     // qzv_grpc_server_calls_in_flight
  Family& busyAnswers;       // qzv_busy_answers_total{grpc_method}
  Family& statementSeconds;  // qzv_statement_duration_seconds{kind,procedure}
  Family& passwordWaitSeconds;  // qzv_password_wait_seconds
};
ServerMetrics& server();

// Closed-set kind of a client batch: "exec" (with the procedure's catalog
// name, which `procedureName` answers, empty for an unknown one), "select"
// or "other". Tokens only, no parse.
struct StatementKind {
  std::string kind, procedure;
};
StatementKind statementKind(std::string_view text,
                            const std::function<std::string(std::string_view)>& procedureName);

}  // namespace qzv::metrics
