/*
 * Turns in-process counters, gauges and histograms into Prometheus text. A Family keeps one Series
 * per list of label values, guarded by its own mutex. The Registry owns the families and the
 * scrape-time collectors; collectors are keyed by id and are removed when their Handle is
 * destroyed. render() writes every family and then every collector while holding the registry
 * mutex. server() builds the server's instruments once, and statementKind sorts a batch into a
 * closed set of kinds using tokens only.
 */
#include "server/net/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/sql/lexer.h"

namespace qzv::metrics {
namespace {

// %.17g keeps enough digits for the value to read back exactly, so 0.1 becomes
// "0.10000000000000001"; NaN and the infinities are spelled out as the format requires.
std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Backslash and newline are escaped everywhere, but a double quote only when `quote` is set, which
// is for label values; help text keeps its quotes.
void escape(std::string& out, std::string_view s, bool quote) {
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (quote && c == '"') out += "\\\"";
    else out += c;
  }
}

const char* typeName(Type t) {
  switch (t) {
    case Type::Counter: return "counter";
    case Type::Gauge: return "gauge";
    case Type::Histogram: return "histogram";
  }
  return "untyped";
}

}  // namespace

void writeHeader(std::string& out, std::string_view name, std::string_view help, Type type) {
  out += "# HELP ";
  out += name;
  out += ' ';
  escape(out, help, false);
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += typeName(type);
  out += '\n';
}

void writeSample(std::string& out, std::string_view name,
                 const std::vector<std::pair<std::string, std::string>>& labels, double value) {
  out += name;
  if (!labels.empty()) {
    out += '{';
    for (size_t i = 0; i < labels.size(); ++i) {
      if (i) out += ',';
      out += labels[i].first;
      out += "=\"";
      escape(out, labels[i].second, true);
      out += '"';
    }
    out += '}';
  }
  out += ' ';
  out += number(value);
  out += '\n';
}

Family::Family(std::string name, std::string help, Type type, std::vector<std::string> labelNames,
               std::vector<double> buckets)
    : name_(std::move(name)),
      help_(std::move(help)),
      type_(type),
      labelNames_(std::move(labelNames)),
      buckets_(std::move(buckets)) {}

// The caller must hold m_. A new series gets one zero count per bucket so that observe can index
// it directly; counters and gauges have no buckets, so their vector stays empty.
Family::Series& Family::series(const std::vector<std::string>& labelValues) {
  auto it = series_.find(labelValues);
  if (it == series_.end()) {
    it = series_.emplace(labelValues, Series{}).first;
    it->second.bucketCounts.assign(buckets_.size(), 0);
  }
  return it->second;
}

void Family::add(const std::vector<std::string>& labelValues, double by) {
  std::lock_guard<std::mutex> lock(m_);
  series(labelValues).value += by;
}

void Family::set(const std::vector<std::string>& labelValues, double value) {
  std::lock_guard<std::mutex> lock(m_);
  series(labelValues).value = value;
}

void Family::observe(const std::vector<std::string>& labelValues, double value) {
  std::lock_guard<std::mutex> lock(m_);
  Series& s = series(labelValues);
  // lower_bound finds the first bound not below the value, so a bound includes its own value. With
  // bounds {0.1, 0.5}, 0.5 lands in index 1, while 2 lands in no bucket and appears only in count
  // and the +Inf line.
  auto it = std::lower_bound(buckets_.begin(), buckets_.end(), value);
  if (it != buckets_.end()) ++s.bucketCounts[static_cast<size_t>(it - buckets_.begin())];
  s.sum += value;
  ++s.count;
}

double Family::value(const std::vector<std::string>& labelValues) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = series_.find(labelValues);
  // An absent series reads as 0 and is not created here.
  return it == series_.end() ? 0 : it->second.value;
}

void Family::render(std::string& out) const {
  // Every family writes its header, even one with no series yet.
  writeHeader(out, name_, help_, type_);
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& [values, s] : series_) {
    std::vector<std::pair<std::string, std::string>> labels;
    // Names and values are paired up to the shorter of the two lists, so any extra values are
    // dropped.
    for (size_t i = 0; i < labelNames_.size() && i < values.size(); ++i) labels.emplace_back(labelNames_[i], values[i]);
    if (type_ != Type::Histogram) {
      writeSample(out, name_, labels, s.value);
      continue;
    }
    // Counts are stored per bucket and summed here into cumulative lines. Stored counts {2, 1}
    // render as 2 and then 3, and +Inf uses count, so it also includes values above the last
    // bound.
    uint64_t cumulative = 0;
    labels.emplace_back("le", "");
    for (size_t b = 0; b < buckets_.size(); ++b) {
      cumulative += s.bucketCounts[b];
      labels.back().second = number(buckets_[b]);
      writeSample(out, name_ + "_bucket", labels, static_cast<double>(cumulative));
    }
    labels.back().second = "+Inf";
    writeSample(out, name_ + "_bucket", labels, static_cast<double>(s.count));
    // The le label is removed so that _sum and _count carry only the family's own labels.
    labels.pop_back();
    writeSample(out, name_ + "_sum", labels, s.sum);
    writeSample(out, name_ + "_count", labels, static_cast<double>(s.count));
  }
}

// A name that is already registered returns the existing family and discards the new one, even if
// its type, labels or buckets differ.
Family& Registry::add(std::unique_ptr<Family> f) {
  std::lock_guard<std::mutex> lock(m_);
  for (auto& existing : families_)
    if (existing->name() == f->name()) return *existing;
  families_.push_back(std::move(f));
  return *families_.back();
}

Family& Registry::counter(const std::string& name, const std::string& help, std::vector<std::string> labelNames) {
  return add(std::make_unique<Family>(name, help, Type::Counter, std::move(labelNames)));
}

Family& Registry::gauge(const std::string& name, const std::string& help, std::vector<std::string> labelNames) {
  return add(std::make_unique<Family>(name, help, Type::Gauge, std::move(labelNames)));
}

Family& Registry::histogram(const std::string& name, const std::string& help, std::vector<std::string> labelNames,
                            std::vector<double> buckets) {
  // Sorted bounds are required by the lower_bound in observe and by the cumulative sums in render.
  std::sort(buckets.begin(), buckets.end());
  return add(std::make_unique<Family>(name, help, Type::Histogram, std::move(labelNames), std::move(buckets)));
}

Registry::Handle Registry::addCollector(Collector c) {
  std::lock_guard<std::mutex> lock(m_);
  uint64_t id = nextId_++;
  collectors_.emplace(id, std::move(c));
  return Handle(this, id);
}

Registry::Handle& Registry::Handle::operator=(Handle&& o) noexcept {
  if (this != &o) {
    // Destroying this handle first unregisters its old collector before it takes over the other
    // handle's collector.
    this->~Handle();
    r_ = o.r_;
    id_ = o.id_;
    o.r_ = nullptr;
  }
  return *this;
}

// This takes the registry mutex, so the registry must outlive the handle. A handle must not be
// destroyed from inside a collector, because render already holds that non-recursive mutex.
Registry::Handle::~Handle() {
  if (!r_) return;
  std::lock_guard<std::mutex> lock(r_->m_);
  r_->collectors_.erase(id_);
  r_ = nullptr;
}

std::string Registry::render() const {
  std::string out;
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& f : families_) f->render(out);
  // A collector that fails (the store busy) leaves its families out of this
  // scrape rather than failing the whole answer.
  for (const auto& [id, c] : collectors_) {
    // Each collector writes into its own string, so output from one that throws partway is dropped
    // as a whole.
    std::string part;
    try {
      c(part);
      out += part;
    } catch (...) {
    }
  }
  return out;
}

Registry& registry() {
  static Registry r;
  return r;
}

const std::vector<double>& latencyBuckets() {
  static const std::vector<double> b = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                        0.1,    0.25,  0.5,    1,     2.5,  5,     10};
  return b;
}

ServerMetrics& server() {
  // Built on the first call; every later call gets the same families because registration goes by
  // name.
  static ServerMetrics m = [] {
    ServerMetrics made{
      registry().counter("qzv_grpc_server_handled_total", "Calls answered, by method and status code",
                         {"grpc_service", "grpc_method", "grpc_code"}),
      registry().histogram("qzv_grpc_server_handling_seconds", "Time from a call's arrival to its answer",
                           {"grpc_service", "grpc_method"}, latencyBuckets()),
      registry().gauge("qzv_grpc_server_calls_in_flight", "Calls being served now"),
      registry().counter("qzv_busy_answers_total",
                         "Calls answered with the busy status (in-flight bound, store wait, password queue, rates)",
                         {"grpc_method"}),
      registry().histogram("qzv_statement_duration_seconds",
                           "Time a client statement takes in the server, by kind (and procedure for exec)",
                           {"kind", "procedure"}, latencyBuckets()),
      registry().histogram("qzv_password_wait_seconds",
                           "Time a statement that checks a password waited its turn for a password slot", {},
                           {0.01, 0.05, 0.1, 0.5, 1, 2, 5, 10, 30, 60, 120, 300, 600}),
    };
    // Creates the label-less series now, so the gauge shows 0 at the first scrape before any call
    // arrives.
    made.callsInFlight.set({}, 0);
    return made;
  }();
  return m;
}

// If tokenizing fails the kind is "other". The first exec or execute identifier decides the kind
// and returns at once, so "select 1; exec P" counts as exec. A select anywhere else makes the kind
// "select".
StatementKind statementKind(std::string_view text,
                            const std::function<std::string(std::string_view)>& procedureName) {
  StatementKind k{"other", ""};
  std::vector<sql::Token> tokens;
  try {
    tokens = sql::tokenize(text);
  } catch (...) {
    return k;
  }
  bool select = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const sql::Token& t = tokens[i];
    if (t.kind != sql::TokenKind::Identifier) continue;
    if (t.is("exec") || t.is("execute")) {
      k.kind = "exec";
      size_t n = i + 1;
      // dbo.Name
      if (n + 2 < tokens.size() && tokens[n].is("dbo") && tokens[n + 1].isSymbol(".")) n += 2;
      if (n < tokens.size() && tokens[n].kind == sql::TokenKind::Identifier && procedureName)
        k.procedure = procedureName(tokens[n].text);
      return k;
    }
    if (t.is("select")) select = true;
  }
  if (select) k.kind = "select";
  return k;
}

}  // namespace qzv::metrics
