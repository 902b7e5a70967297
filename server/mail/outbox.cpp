/*
 * Keeps outgoing mail in the Outbox table and moves each message through its states. enqueue adds
 * a message as waiting (TrangThai 0) and due at once. claimNext takes the earliest due message
 * under a lease, and markSent or markFailed record the outcome. Sent and given-up messages have
 * their body cleared, so listOutbox reports only whether a body is still held. Several senders may
 * share the table, and the claim's conditional update keeps two of them from taking the same
 * message.
 */
#include "server/mail/outbox.h"

#include "server/procs/result.h"
#include "server/sql/convert.h"
#include "server/store/datetime_text.h"

namespace qzv::mail {
namespace {

using procs::execute;
using procs::toInt;
using procs::toText;
using V = ValueType;

// A NULL date becomes a default DateTime, so callers handle no optional. Only GuiLuc keeps its
// absence, because it is read directly.
DateTime asDateTime(const Value& v) { return v.isNull() ? DateTime{} : v.asDateTime(); }

}  // namespace

// SoLanThu starts at 0 and LanThuToi at now, so the message is due at the very next claim.
int64_t enqueue(store::Connection& c, const OutgoingMail& m, const DateTime& now) {
  execute(c,
          R"(INSERT INTO "Outbox" ("Loai", "MaSV", "HostName", "DenEmail", "TieuDe", "NoiDung", "TaoLuc", "TrangThai",
                                   "SoLanThu", "LanThuToi") VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?))",
          {Value::integer(static_cast<int>(m.kind)), Value::text(m.maSV), Value::text(m.hostName), Value::text(m.to),
           Value::text(m.subject), Value::text(m.body), Value::dateTime(now), Value::dateTime(now)});
  return c.lastInsertId();
}

// Lists newest first, at most limit rows. The body itself is not fetched; the last column answers
// 0 or 1 for whether NoiDung is still held, and is typed Integer under the name Body.
std::vector<OutboxEntry> listOutbox(store::Database& db, int limit) {
  std::vector<OutboxEntry> out;
  db.read([&](store::Connection& c) {
    ResultSet rs = procs::typedQuery(
        c,
        R"(SELECT "ID", "Loai", "MaSV", "HostName", "DenEmail", "TieuDe", "TrangThai", "SoLanThu", "TaoLuc",
                  "LanThuToi", "GuiLuc", "Loi", CASE WHEN "NoiDung" IS NULL THEN 0 ELSE 1 END
           FROM "Outbox" ORDER BY "ID" DESC LIMIT ?)",
        {Value::integer(limit)},
        {{"ID", V::Integer},
         {"Loai", V::Integer},
         {"MaSV", V::Text},
         {"HostName", V::Text},
         {"DenEmail", V::Text},
         {"TieuDe", V::Text},
         {"TrangThai", V::Integer},
         {"SoLanThu", V::Integer},
         {"TaoLuc", V::DateTime},
         {"LanThuToi", V::DateTime},
         {"GuiLuc", V::DateTime},
         {"Loi", V::Text},
         {"Body", V::Integer}});
    for (const Row& r : rs.rows) {
      OutboxEntry e;
      e.id = toInt(r[0]);
      e.kind = static_cast<int>(toInt(r[1]));
      e.maSV = toText(r[2]);
      e.hostName = toText(r[3]);
      e.to = toText(r[4]);
      e.subject = toText(r[5]);
      e.state = static_cast<MailState>(toInt(r[6]));
      e.attempts = static_cast<int>(toInt(r[7]));
      e.created = asDateTime(r[8]);
      e.nextTry = asDateTime(r[9]);
      if (!r[10].isNull()) e.sentAt = r[10].asDateTime();
      e.error = toText(r[11]);
      e.bodyKept = toInt(r[12]) != 0;
      out.push_back(std::move(e));
    }
  });
  return out;
}

// Reads the earliest due waiting message, ordered by due time and then by ID. If another sender's
// update lands first, this update matches no row and nothing is answered, even when other messages
// are due; runOnce's loop then ends its round.
std::optional<Claimed> claimNext(store::Database& db, const DateTime& now, int leaseSeconds) {
  std::optional<Claimed> claimed;
  db.write([&](store::Connection& c) {
    // Cleared at the start of the callback, so claimed holds only what this run of the callback
    // set.
    claimed.reset();
    ResultSet rs = procs::rawQuery(c,
                                   R"(SELECT "ID", "SoLanThu", "DenEmail", "TieuDe", "NoiDung" FROM "Outbox"
                                      WHERE "TrangThai" = 0 AND "LanThuToi" <= ? ORDER BY "LanThuToi", "ID" LIMIT 1)",
                                   {Value::dateTime(now)});
    if (rs.rows.empty()) return;
    const Row& r = rs.rows[0];
    Claimed m{toInt(r[0]), static_cast<int>(toInt(r[1])) + 1, toText(r[2]), toText(r[3]), toText(r[4])};
    // The update matches only while SoLanThu still holds the value just read: reading 2 sets 3
    // where it is 2. Moving LanThuToi to the end of the lease hides the message from claims until
    // then. If delivery never finishes, the message becomes due again with that attempt already
    // counted.
    int64_t taken = execute(c,
                            R"(UPDATE "Outbox" SET "SoLanThu" = ?, "LanThuToi" = ?
                               WHERE "ID" = ? AND "TrangThai" = 0 AND "SoLanThu" = ?)",
                            {Value::integer(m.attempt), Value::dateTime(store::plusSeconds(now, leaseSeconds)),
                             Value::integer(m.id), Value::integer(m.attempt - 1)});
    if (taken == 1) claimed = std::move(m);
  });
  return claimed;
}

// State 2: the body and the last error are erased, and only the metadata stays.
void markSent(store::Database& db, int64_t id, const DateTime& now) {
  db.write([&](store::Connection& c) {
    execute(c, R"(UPDATE "Outbox" SET "TrangThai" = 2, "GuiLuc" = ?, "NoiDung" = NULL, "Loi" = NULL WHERE "ID" = ?)",
            {Value::dateTime(now), Value::integer(id)});
  });
}

// Giving up sets state 3 and drops the body but keeps the error. Otherwise the message stays
// waiting, and its due time moves from the lease end to nextTry.
void markFailed(store::Database& db, int64_t id, const std::string& error, bool giveUp, const DateTime& nextTry) {
  db.write([&](store::Connection& c) {
    if (giveUp)
      execute(c, R"(UPDATE "Outbox" SET "TrangThai" = 3, "NoiDung" = NULL, "Loi" = ? WHERE "ID" = ?)",
              {Value::text(error), Value::integer(id)});
    else
      execute(c, R"(UPDATE "Outbox" SET "LanThuToi" = ?, "Loi" = ? WHERE "ID" = ?)",
              {Value::dateTime(nextTry), Value::text(error), Value::integer(id)});
  });
}

// A number the enum does not name, such as a TrangThai cast by listOutbox, falls through to "?".
const char* stateName(MailState s) {
  switch (s) {
    case MailState::Waiting:
      return "waiting";
    case MailState::Sent:
      return "sent";
    case MailState::GivenUp:
      return "given up";
  }
  return "?";
}

}  // namespace qzv::mail
