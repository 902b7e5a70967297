/*
 * Fills a ServerSettings from a "key = value" file and then from a fixed set of QZV_* environment
 * variables. Both go through apply(), which maps each key to one field and rejects unknown keys
 * and unreadable numbers. Later assignments overwrite earlier ones, so the environment wins over
 * the file, and a key repeated in the file keeps its last value. validate() runs separately on the
 * result and checks required texts, ranges and settings that must come together.
 */
#include "server/net/server_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace qzv::net {
namespace {

// Trims spaces, tabs and line ends at both ends; text made only of those gives an empty string.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void apply(ServerSettings& s, const std::string& key, const std::string& value) {
  // std::stoi skips leading whitespace and reads a leading number, ignoring what follows, so
  // "12abc" gives 12; only text with no leading number, or one out of int range, is refused.
  auto toInt = [&](int& out) {
    try {
      out = std::stoi(value);
    } catch (const std::exception&) {
      throw std::runtime_error("settings: " + key + " must be a number");
    }
  };
  // Keys compare exactly, case included, and each match assigns one field. insecure is true only
  // for "1", "true" or "yes", and smtp_tls goes through mail::parseSmtpTls.
  if (key == "key_text") s.keyText = value;
  else if (key == "iv_text") s.ivText = value;
  else if (key == "connection_user") s.connectionUser = value;
  else if (key == "connection_password") s.connectionPassword = value;
  else if (key == "listen") s.listen = value;
  else if (key == "db") s.db = value;
  else if (key == "max_in_flight") toInt(s.maxInFlight);
  else if (key == "call_queue") toInt(s.callQueue);
  else if (key == "max_message_bytes") toInt(s.maxMessageBytes);
  else if (key == "session_idle_seconds") toInt(s.sessionIdleSeconds);
  else if (key == "max_file_bytes") toInt(s.maxFileBytes);
  else if (key == "statement_ms") toInt(s.statementMs);
  else if (key == "store_wait_ms") toInt(s.storeWaitMs);
  else if (key == "store_cache_mib") toInt(s.storeCacheMiB);
  else if (key == "password_workers") toInt(s.passwordWorkers);
  else if (key == "password_queue") toInt(s.passwordQueue);
  else if (key == "password_wait_seconds") toInt(s.passwordWaitSeconds);
  else if (key == "statement_workers") toInt(s.statementWorkers);
  else if (key == "read_at_once_us") toInt(s.readAtOnceMicros);
  else if (key == "sessions_per_minute") toInt(s.sessionsPerMinute);
  else if (key == "refusals_per_minute") toInt(s.refusalsPerMinute);
  else if (key == "student_opens_per_minute") toInt(s.studentOpensPerMinute);
  else if (key == "trusted_proxies") {
    // A trusted_proxies line replaces the whole list rather than adding to it.
    s.trustedProxies.clear();
    std::string rest = value;
    for (size_t b = 0; b <= rest.size();) {
      size_t e = rest.find(',', b);
      if (e == std::string::npos) e = rest.size();
      if (std::string a = trim(rest.substr(b, e - b)); !a.empty()) s.trustedProxies.push_back(a);
      b = e + 1;
    }
  }
  else if (key == "max_photo_bytes") toInt(s.maxPhotoBytes);
  else if (key == "max_pdf_bytes") toInt(s.maxPdfBytes);
  else if (key == "insecure") s.insecure = value == "1" || value == "true" || value == "yes";
  else if (key == "tls_cert") s.tlsCert = value;
  else if (key == "tls_key") s.tlsKey = value;
  else if (key == "metrics_listen") s.metricsListen = value;
  else if (key == "shutdown_seconds") toInt(s.shutdownSeconds);
  else if (key == "smtp_host") s.smtp.host = value;
  else if (key == "smtp_port") toInt(s.smtp.port);
  else if (key == "smtp_tls") s.smtp.tls = mail::parseSmtpTls(value);
  else if (key == "smtp_ca_file") s.smtp.caFile = value;
  else if (key == "smtp_user") s.smtp.user = value;
  else if (key == "smtp_password") s.smtp.password = value;
  else if (key == "mail_from") s.smtp.from = value;
  else if (key == "mail_from_name") s.smtp.fromName = value;
  else if (key == "smtp_timeout_seconds") toInt(s.smtp.timeoutSeconds);
  else if (key == "mail_max_attempts") toInt(s.smtp.maxAttempts);
  else if (key == "mail_retry_seconds") toInt(s.smtp.retrySeconds);
  else throw std::runtime_error("settings: unknown setting '" + key + "'");
}

}  // namespace

ServerSettings loadServerSettings(const std::string& path) {
  ServerSettings s;
  // An empty path skips the file and leaves the defaults for the environment to change.
  if (!path.empty()) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("settings: cannot read " + path);
    std::string line;
    int n = 0;
    // n counts every line, blank and comment lines included, so errors name the file's own line
    // number.
    while (std::getline(in, line)) {
      ++n;
      std::string t = trim(line);
      // A '#' starts a comment only at the start of a trimmed line; one after a value stays part
      // of the value.
      if (t.empty() || t[0] == '#') continue;
      // Splits at the first '=', so a value may itself contain '='.
      size_t eq = t.find('=');
      if (eq == std::string::npos) throw std::runtime_error("settings: " + path + ":" + std::to_string(n) + ": expected key = value");
      apply(s, trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
  }
  // Only these twelve variables are read; every other setting comes from the file alone.
  static const std::map<std::string, std::string> env = {
      {"QZV_KEY_TEXT", "key_text"},         {"QZV_IV_TEXT", "iv_text"},
      {"QZV_CONN_USER", "connection_user"}, {"QZV_CONN_PASS", "connection_password"},
      {"QZV_LISTEN", "listen"},             {"QZV_DB", "db"},
      {"QZV_MAX_IN_FLIGHT", "max_in_flight"},       {"QZV_METRICS_LISTEN", "metrics_listen"},
      {"QZV_SMTP_HOST", "smtp_host"},       {"QZV_SMTP_USER", "smtp_user"},
      {"QZV_SMTP_PASSWORD", "smtp_password"}, {"QZV_SMTP_PORT", "smtp_port"},
  };
  for (const auto& [var, key] : env)
    if (const char* v = std::getenv(var.c_str()); v && *v) apply(s, key, v);
  return s;
}

void ServerSettings::validate() const {
  if (keyText.empty() || ivText.size() < 4 || connectionUser.empty() || connectionPassword.empty())
    throw std::runtime_error(
        "settings: key_text, iv_text (4 characters or more), connection_user and connection_password are required");
  if (maxInFlight < 1) throw std::runtime_error("settings: max_in_flight must be at least 1");
  if (callQueue < 0) throw std::runtime_error("settings: call_queue cannot be negative");
  // Both TLS files or neither; one alone is refused.
  if (tlsCert.empty() != tlsKey.empty()) throw std::runtime_error("settings: tls_cert and tls_key go together");
  if (maxMessageBytes < 64 * 1024) throw std::runtime_error("settings: max_message_bytes must be at least 65536");
  if (storeCacheMiB < 4 || storeCacheMiB > 65536) throw std::runtime_error("settings: store_cache_mib must be between 4 and 65536");
  if (statementMs < 1 || storeWaitMs < 1) throw std::runtime_error("settings: statement_ms and store_wait_ms must be positive");
  if (shutdownSeconds < 0) throw std::runtime_error("settings: shutdown_seconds cannot be negative");
  // Each upload limit must lie between 1024 and max_file_bytes: the defaults of 2 MiB and 20 MiB
  // both pass against 64 MiB.
  if (maxPhotoBytes < 1024 || maxPdfBytes < 1024 || maxPhotoBytes > maxFileBytes || maxPdfBytes > maxFileBytes)
    throw std::runtime_error("settings: max_photo_bytes and max_pdf_bytes must be 1024 .. max_file_bytes");
  if (passwordWorkers < 0 || passwordQueue < 0) throw std::runtime_error("settings: password_workers and password_queue cannot be negative");
  if (passwordWaitSeconds < 1) throw std::runtime_error("settings: password_wait_seconds must be at least 1");
  if (statementWorkers < 0 || statementWorkers > 1024)
    throw std::runtime_error("settings: statement_workers must be 0 (four a core) .. 1024");
  if (readAtOnceMicros < 0 || readAtOnceMicros > 100000)
    throw std::runtime_error("settings: read_at_once_us must be 0 (off) .. 100000");
  // The mail checks apply only when smtp.enabled() is true.
  if (smtp.enabled()) {
    if (smtp.port < 1 || smtp.port > 65535) throw std::runtime_error("settings: smtp_port must be 1..65535");
    if (smtp.from.find('@') == std::string::npos) throw std::runtime_error("settings: mail_from must be an address");
    if (!smtp.user.empty() && smtp.password.empty())
      throw std::runtime_error("settings: smtp_user needs smtp_password (or QZV_SMTP_PASSWORD)");
    // A user, and so a password, with smtp_tls None is refused.
    if (!smtp.user.empty() && smtp.tls == mail::SmtpTls::None)
      throw std::runtime_error("settings: an SMTP password is never sent without TLS (smtp_tls starttls or tls)");
    if (smtp.maxAttempts < 1 || smtp.retrySeconds < 1 || smtp.timeoutSeconds < 1)
      throw std::runtime_error("settings: mail_max_attempts, mail_retry_seconds and smtp_timeout_seconds must be "
                               "at least 1");
  }
}

}  // namespace qzv::net
