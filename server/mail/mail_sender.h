#pragma once
// The background sender of `qzv-server serve`: takes due messages from the
// outbox, delivers them by SMTP, retries failures with a growing wait and
// gives a message up after the last attempt. Any number of server
// processes may run one each on the same database.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "server/mail/outbox.h"
#include "server/mail/smtp.h"
#include "server/store/connection.h"

namespace qzv::mail {

class MailSender {
 public:
  using Deliver = std::function<void(const SmtpSettings&, const MailMessage&)>;

  MailSender(store::Database& db, SmtpSettings settings);
  ~MailSender();

  // Injectable for tests.
  std::function<DateTime()> now;
  Deliver deliver = sendSmtp;

  void start();
  void stop();
  // Delivers what is due now; answers the number of attempts made.
  int runOnce();
  // Wait after the `attempt`-th failure.
  int retryDelaySeconds(int attempt) const;

 private:
  void loop();

  store::Database& db_;
  SmtpSettings settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace qzv::mail
