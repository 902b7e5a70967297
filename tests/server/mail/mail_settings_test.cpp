// The SMTP settings of the server: read from the file, the password also
// from the environment, and combinations that would leak it refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/net/server_settings.h"

namespace qzv::net {
namespace {

// The temp file is named after the process id and rewritten on each call: the required base keys
// come first, then the case's extra text.
std::string settingsFile(const std::string& extra) {
  auto path = std::filesystem::temp_directory_path() / ("qzv-mail-settings-" + std::to_string(::getpid()) + ".conf");
  std::ofstream(path) << "key_text = k\niv_text = ivivx\nconnection_user = u\nconnection_password = p\n" << extra;
  return path.string();
}

// The file gives no smtp_password, so the password can only come from QZV_SMTP_PASSWORD; the
// variable is unset right after loading so later tests do not see it.
TEST(MailSettings, ReadFromTheFileWithThePasswordFromTheEnvironment) {
  std::string path = settingsFile(
      "smtp_host = mail.kelvora.edu.vn\nsmtp_port = 587\nsmtp_tls = starttls\nsmtp_user = daotao\n"
      "mail_from = daotao@kelvora.edu.vn\nmail_from_name = Phòng Đào tạo\nmail_max_attempts = 4\n");
  ::setenv("QZV_SMTP_PASSWORD", "tu-moi-truong", 1);
  ServerSettings s = loadServerSettings(path);
  ::unsetenv("QZV_SMTP_PASSWORD");
  EXPECT_EQ(s.smtp.host, "mail.kelvora.edu.vn");
  EXPECT_EQ(s.smtp.port, 587);
  EXPECT_EQ(s.smtp.tls, mail::SmtpTls::StartTls);
  EXPECT_EQ(s.smtp.user, "daotao");
  EXPECT_EQ(s.smtp.password, "tu-moi-truong");
  EXPECT_EQ(s.smtp.fromName, "Phòng Đào tạo");
  EXPECT_EQ(s.smtp.maxAttempts, 4);
  EXPECT_NO_THROW(s.validate());
  std::filesystem::remove(path);
}

// Each of the cases makes validate() throw runtime_error: an unknown TLS mode, a password with TLS
// off, a user without a password, no mail_from, and a port past 65535.
TEST(MailSettings, RefusedCombinations) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"unknown TLS mode", "smtp_host = h\nsmtp_tls = maybe\nmail_from = a@b.vn\n"},
      {"password in the clear",
       "smtp_host = h\nsmtp_tls = none\nsmtp_user = u\nsmtp_password = p\nmail_from = a@b.vn\n"},
      {"user without password", "smtp_host = h\nsmtp_user = u\nmail_from = a@b.vn\n"},
      {"no sender address", "smtp_host = h\n"},
      {"port out of range", "smtp_host = h\nsmtp_port = 70000\nmail_from = a@b.vn\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = settingsFile(c.text);
    EXPECT_THROW(loadServerSettings(path).validate(), std::runtime_error);
    std::filesystem::remove(path);
  }
  // Without a host, mail waits in the outbox; nothing else is required.
  std::string path = settingsFile("");
  EXPECT_FALSE(loadServerSettings(path).smtp.enabled());
  EXPECT_NO_THROW(loadServerSettings(path).validate());
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace qzv::net
