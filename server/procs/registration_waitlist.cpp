// Waiting lists of full sections. A student joins only when the add check
// refuses for the seat alone; a freed seat goes, in the transaction that
// freed it, to the first waiting student for whom every add rule still
// holds. The lists are bounded (per student by the settings row, per
// section by its capacity), so a promotion's cost is too.
#include "server/procs/registration_waitlist.h"

#include <cstdio>
#include <stdexcept>

#include "server/mail/outbox.h"
#include "server/procs/registration_changes.h"
#include "server/procs/registration_support.h"
#include "server/procs/rights.h"

namespace qzv::procs::reg {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using T = ValueType;

// Each row a student leaves gets this text as its reason, and a successful leave returns it as the
// answer text.
constexpr char kLeftText[] = "Đã rời danh sách chờ.";
constexpr char kMailSubject[] = "Đã đăng ký lớp học phần từ danh sách chờ";

// Sets only the code and text on the copy. The place and the add check's section data stay in it,
// so callers can still read them after a refusal.
WaitVerdict refuse(WaitVerdict w, int64_t code, std::string text) {
  w.code = code;
  w.text = std::move(text);
  return w;
}

// How many sections one student may wait for at once ("ChoToiDa").
int64_t waitLimit(store::Connection& c) {
  ResultSet rs = rawQuery(c, R"(SELECT "ChoToiDa" FROM "HeThong" WHERE "ID" = 1)");
  // With no settings row the limit is 3. A stored limit of 0 or below makes checkWait refuse every
  // wait, with a message of its own.
  return rs.rows.empty() ? 3 : toInt(rs.rows[0][0]);
}

// A place is the count of the section's still-waiting rows whose ID is no greater than this one.
// Promoted or ended rows drop out and later rows move up. With waiting IDs 5, 9 and 14, ID 14
// holds place 3.
int64_t placeOf(store::Connection& c, int64_t keHoachID, int64_t rowId) {
  return toInt(rawQuery(c,
                        R"(SELECT COUNT(*) FROM "DangKyCho"
                           WHERE "KeHoachID" = ? AND "TrangThai" = 0 AND "ID" <= ?)",
                        {Value::integer(keHoachID), Value::integer(rowId)})
                   .rows.at(0)
                   .at(0));
}

std::string twoDigits(int v) {
  char buf[8];
  // %02d pads a one-digit value with a zero, so 7 becomes 07; larger values print all their
  // digits.
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string shownTime(const DateTime& d) {
  // Formats day/month/year hour:minute. Day 5, month 9, hour 7 and minute 3 read as 05/09/<year>
  // 07:03, with the year printed unpadded.
  return twoDigits(d.day) + "/" + twoDigits(d.month) + "/" + std::to_string(d.year) + " " + twoDigits(d.hour) + ":" +
         twoDigits(d.minute);
}

// One mail to the address on record; none when there is no usable address.
void mailPromotion(store::Connection& c, const std::string& maSV, const std::string& tenLopHP, const DateTime& now) {
  // A single row pairs the student's name and first address with the course name of the section.
  // If either the student or the section is missing, there is no row and no mail is sent.
  ResultSet rs = rawQuery(c,
                          R"(SELECT s."EMail1", s."HoLot" || ' ' || s."Ten", h."TenHP"
                             FROM "SinhVien" s, "LopHocPhan" l JOIN "HocPhan" h ON h."MaHP" = l."MaHP"
                             WHERE s."MaSV" = ? AND l."TenLopHP" = ?)",
                          {Value::text(maSV), Value::text(tenLopHP)});
  if (rs.rows.empty()) return;
  const std::string to = toText(rs.rows[0][0]);
  // The address is kept only if it has an '@' and none of space, tab, CR, LF, '<', '>', ',', ';'
  // or '"', so it stays a single recipient. Any other address silently sends nothing and does not
  // fail the promotion.
  if (to.find('@') == std::string::npos || to.find_first_of(" \t\r\n<>,;\"") != std::string::npos) return;
  const std::string body = "Chào " + toText(rs.rows[0][1]) + " (" + maSV + "),\r\n" + "Lớp học phần " + tenLopHP +
                           " - " + toText(rs.rows[0][2]) + " đã có chỗ trống và bạn đã được đăng ký từ danh sách chờ lúc " +
                           shownTime(now) +
                           ".\r\nLớp học phần đã có trong danh sách học phần đã đăng ký. Nếu không học, hãy bớt lớp "
                           "học phần trong thời gian đăng ký.";
  // The mail is queued through the same connection as the promotion's own writes.
  mail::enqueue(c, {mail::MailKind::WaitlistPromotion, maSV, "", to, kMailSubject, body}, now);
}

}  // namespace

WaitVerdict checkWait(store::Connection& c, const std::string& maSV, const std::string& tenLopHP, const DateTime& now) {
  WaitVerdict w;
  // With seatRequired false, every add rule except the free seat is checked, so a full section can
  // pass this step.
  w.add = checkAdd(c, maSV, tenLopHP, now, /*seatRequired=*/false);
  // Only an accepted or warning add verdict goes on. Any other add refusal comes back with the
  // add's own code and text.
  if (w.add.code != kAccepted && w.add.code != kWarning) return refuse(w, w.add.code, w.add.text);
  const AddVerdict& a = w.add;
  // A section with a free seat is refused as kSeatsFree so the student adds it instead. For
  // example, 38 of 40 seats taken is refused here.
  if (a.sl < a.slMax)
    return refuse(w, kSeatsFree, "Lớp học phần " + tenLopHP + " còn chỗ, hãy bấm \"Thêm\" để đăng ký.");
  const Value sv = Value::text(maSV), id = Value::integer(a.keHoachID);
  ResultSet mine = rawQuery(c, R"(SELECT "ID" FROM "DangKyCho" WHERE "MaSV" = ? AND "KeHoachID" = ? AND "TrangThai" = 0)",
                            {sv, id});
  // When the student is already waiting here, the answer reports the place they hold, and no new
  // one is given.
  if (!mine.rows.empty()) {
    w.place = placeOf(c, a.keHoachID, toInt(mine.rows[0][0]));
    return refuse(w, kAlreadyWaiting,
                  "Bạn đã có trong danh sách chờ lớp học phần " + tenLopHP + " (thứ " + std::to_string(w.place) + ")!");
  }
  const int64_t limit = waitLimit(c);
  // This counts waiting rows over all sections of the section's year and term, not only this
  // section.
  const int64_t waiting = toInt(rawQuery(c,
                                         R"(SELECT COUNT(*) FROM "DangKyCho"
                                            WHERE "MaSV" = ? AND "NamHoc" = ? AND "HocKy" = ? AND "TrangThai" = 0)",
                                         {sv, Value::integer(a.namHoc), Value::integer(a.hocKy)})
                                    .rows.at(0)
                                    .at(0));
  // A limit of 3 with 3 rows already waiting is refused. A limit of 0 or less refuses even the
  // first wait, with its own text.
  if (waiting >= limit)
    return refuse(w, kWaitLimit,
                  limit <= 0 ? std::string("Học kỳ này không nhận danh sách chờ!")
                             : "Chỉ được chờ tối đa " + std::to_string(limit) + " lớp học phần cùng lúc!");
  // The current length of this section's list counts only waiting rows.
  const int64_t length =
      toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "DangKyCho" WHERE "KeHoachID" = ? AND "TrangThai" = 0)", {id})
                .rows.at(0)
                .at(0));
  // A list longer than the class itself would hardly move; the bound also
  // bounds what one freed seat may cost.
  if (length >= a.slMax)
    return refuse(w, kListFull, "Danh sách chờ lớp học phần " + tenLopHP + " đã đủ " + std::to_string(length) + " người!");
  // Nothing is stored here. This is the place the student would take if added now, one behind the
  // list: 12 waiting gives 13. joinWait recomputes it from the inserted row.
  w.place = length + 1;
  w.code = kAccepted;
  w.text.clear();
  return w;
}

int promoteWaiting(store::Connection& c, int64_t keHoachID, const DateTime& now) {
  // Outside the registration window nobody is promoted and every row is left as it is.
  if (!registrationTerm(c, now).windowOpen) return 0;
  // ID order is place order. The join supplies the section code that checkAdd and the mail need.
  ResultSet waiting = rawQuery(c,
                               R"(SELECT w."ID", w."MaSV", l."TenLopHP" FROM "DangKyCho" w
                                  JOIN "LopHocPhan" l ON l."KeHoachID" = w."KeHoachID"
                                  WHERE w."KeHoachID" = ? AND w."TrangThai" = 0 ORDER BY w."ID")",
                               {Value::integer(keHoachID)});
  int promoted = 0;
  for (const Row& r : waiting.rows) {
    const int64_t rowId = toInt(r[0]);
    const std::string maSV = toText(r[1]), tenLopHP = toText(r[2]);
    // Runs the full add check, seat included, against the state left by the promotions made
    // earlier in this loop.
    const AddVerdict v = checkAdd(c, maSV, tenLopHP, now);
    // Once the section is full no later student can take a seat, so the walk stops and the rest
    // keep their places.
    if (v.code == kSectionFull) break;  // no seat left for anyone
    if (v.code != kAccepted && v.code != kWarning) {
      // A student refused by another rule keeps the row and the place. The reason and its time are
      // recorded, and the walk moves on to the next student.
      execute(c, R"(UPDATE "DangKyCho" SET "LyDo" = ?, "NgayLyDo" = ? WHERE "ID" = ?)",
              {Value::text(v.text), Value::dateTime(now), Value::integer(rowId)});
      continue;
    }
    const int64_t dangKyID = enrol(c, maSV, v, now, "");
    // If enrol answers 0, the walk stops without marking this row.
    if (dangKyID == 0) break;
    // Marks the row promoted and links the new registration. Any earlier reason is cleared, and
    // the row stops counting toward anyone's place.
    execute(c,
            R"(UPDATE "DangKyCho" SET "TrangThai" = 1, "NgayXuLy" = ?, "DangKyID" = ?, "LyDo" = NULL
               WHERE "ID" = ?)",
            {Value::dateTime(now), Value::integer(dangKyID), Value::integer(rowId)});
    mailPromotion(c, maSV, tenLopHP, now);
    ++promoted;
  }
  return promoted;
}

SectionWaitingList waitingList(store::Database& db, const std::string& tenLopHP) {
  SectionWaitingList out;
  // Runs in one read, so the section and its list come from the same state.
  db.read([&](store::Connection& c) {
    ResultSet sec = rawQuery(c, R"(SELECT "KeHoachID", "SL", "SLMax" FROM "LopHocPhan" WHERE "TenLopHP" = ?)",
                             {Value::text(tenLopHP)});
    if (sec.rows.empty()) throw std::runtime_error("no section " + tenLopHP);
    out.tenLopHP = tenLopHP;
    out.sl = toInt(sec.rows[0][1]);
    out.slMax = toInt(sec.rows[0][2]);
    // Returns all of the section's rows in ID order, whatever their state, each with the student's
    // full name.
    ResultSet rs = typedQuery(c,
                              R"(SELECT w."ID", w."MaSV", s."HoLot" || ' ' || s."Ten", w."TrangThai", w."LyDo",
                                        w."NgayInsert"
                                 FROM "DangKyCho" w JOIN "SinhVien" s ON s."MaSV" = w."MaSV"
                                 WHERE w."KeHoachID" = ? ORDER BY w."ID")",
                              {sec.rows[0][0]},
                              {{"ID", T::Integer},
                               {"MaSV", T::Text},
                               {"HoTen", T::Text},
                               {"TrangThai", T::Integer},
                               {"LyDo", T::Text},
                               {"NgayInsert", T::DateTime}});
    int64_t place = 0;
    for (const Row& r : rs.rows) {
      WaitingEntry e;
      e.id = toInt(r[0]);
      e.maSV = toText(r[1]);
      e.name = toText(r[2]);
      e.state = toInt(r[3]);
      e.reason = toText(r[4]);
      // A null join time becomes a default DateTime, not an error.
      e.joined = r[5].isNull() ? DateTime{} : r[5].asDateTime();
      // Only waiting rows are numbered. States 0, 1, 0 get places 1, 0 and 2, which agrees with
      // placeOf.
      if (e.state == kWaiting) e.place = ++place;
      out.entries.push_back(std::move(e));
    }
  });
  return out;
}

CapacityRaised raiseCapacity(store::Database& db, const std::string& tenLopHP, int64_t newMax, const DateTime& now) {
  CapacityRaised out;
  db.write([&](store::Connection& c) {
    // out is reset inside the lambda, so its fields come only from this run of the write.
    out = {};
    ResultSet sec = rawQuery(c, R"(SELECT "KeHoachID", "SLMax" FROM "LopHocPhan" WHERE "TenLopHP" = ?)",
                             {Value::text(tenLopHP)});
    if (sec.rows.empty()) throw std::runtime_error("no section " + tenLopHP);
    out.oldMax = toInt(sec.rows[0][1]);
    out.newMax = newMax;
    // Capacity only grows: a new value equal to or below the current one throws before anything is
    // written.
    if (newMax <= out.oldMax)
      throw std::runtime_error("capacity of " + tenLopHP + " is " + std::to_string(out.oldMax) +
                               "; the new capacity must be above it");
    execute(c, R"(UPDATE "LopHocPhan" SET "SLMax" = ? WHERE "KeHoachID" = ?)", {Value::integer(newMax), sec.rows[0][0]});
    // Promotion runs in the same write as the new capacity, so the raised limit and the students
    // moved into it commit together.
    out.promoted = promoteWaiting(c, toInt(sec.rows[0][0]), now);
  });
  return out;
}

namespace {

ResultSet checkWaitProc(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  auto answer = [](int64_t code, std::string text, int64_t place) {
    return oneRow({{"Error", Value::integer(code)}, {"NoiDung", Value::text(std::move(text))},
                   {"ViTri", Value::integer(place)}});
  };
  // A caller who may not change this student's registration gets the refusal text and place 0; no
  // check is run.
  if (!mayChange(ctx, maSV)) return answer(kNotAllowed, refusalText(ctx, maSV), 0);
  WaitVerdict w;
  const DateTime now = ctx.now();
  // The check runs inside a read and writes nothing.
  ctx.db.read([&](store::Connection& c) { w = checkWait(c, maSV, a.text("TenLopHP"), now); });
  return answer(w.code, w.text, w.place);
}

ResultSet joinWait(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV"), tenLopHP = a.text("TenLopHP");
  // Anyone but the session's own student is refused and audited under this procedure's name.
  requireOwnStudent(ctx, maSV, "SP_Insert_Cho_LopHP_SV");
  const DateTime now = ctx.now();
  WaitVerdict w;
  try {
    ctx.db.write([&](store::Connection& c) {
      // The check is repeated inside the write. A refusal returns early with the check's code and
      // text, and nothing is inserted.
      w = checkWait(c, maSV, tenLopHP, now);
      if (w.code != kAccepted) return;
      execute(c,
              R"(INSERT INTO "DangKyCho" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "NgayInsert",
                                          "HostName") VALUES (?, ?, ?, ?, ?, 0, ?, ?))",
              {Value::text(maSV), Value::integer(w.add.keHoachID), Value::text(w.add.maHP),
               Value::integer(w.add.namHoc), Value::integer(w.add.hocKy), Value::dateTime(now),
               Value::text(a.text("HostName"))});
      // The place is counted from the new row's ID, so it includes rows other clients inserted
      // just before it.
      w.place = placeOf(c, w.add.keHoachID, c.lastInsertId());
      w.text = "Đã vào danh sách chờ lớp học phần " + tenLopHP + ", thứ tự " + std::to_string(w.place) + ".";
    });
  } catch (const store::StoreError& e) {
    // Two clients of one student joining at once: the partial unique index
    // keeps one row.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    // The whole verdict is cleared, so this answer carries place 0.
    w = {};
    w.code = kAlreadyWaiting;
    w.text = "Bạn đã có trong danh sách chờ lớp học phần " + tenLopHP + "!";
  }
  return oneRow({{"Err", Value::integer(w.code)}, {"NoiDung", Value::text(w.text)}, {"ViTri", Value::integer(w.place)}});
}

ResultSet leaveWait(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  requireOwnStudent(ctx, maSV, "SP_Del_Cho_LopHP_SV");
  const DateTime now = ctx.now();
  int64_t n = 0;
  ctx.db.write([&](store::Connection& c) {
    // Only this student's waiting row for the section changes. It moves to the ended state with
    // the leave text as reason; promoted or already ended rows are untouched.
    n = execute(c,
                R"(UPDATE "DangKyCho" SET "TrangThai" = 2, "NgayXuLy" = ?, "LyDo" = ?, "HostName" = ?
                   WHERE "MaSV" = ? AND "KeHoachID" = ? AND "TrangThai" = 0)",
                {Value::dateTime(now), Value::text(kLeftText), Value::text(a.text("HostName")), Value::text(maSV),
                 Value::integer(a.integer("KeHoachID"))});
  });
  // No waiting row matched, so nothing changed.
  if (n == 0) return outcome("Err", kNotWaiting, "Không có trong danh sách chờ của lớp học phần này!");
  return outcome("Err", kAccepted, kLeftText);
}

// The student's lists of the registration term: waiting rows with their
// place, and the rows that ended in a registration.
catalog::RelationDef waitingOf() {
  // ViTri counts places the same way placeOf does, and is null for rows no longer waiting.
  // TenTrangThai reads as registered for promoted rows; waiting rows read as waiting only while
  // @Now is inside the settings row's window, otherwise as closed. Joining settings row 1 keeps
  // only the current registration year and term, and ended rows are left out.
  return {"FC_DanhSachCho",
          {ParameterDef::required("MaSV", T::Text)},
          {std::string(R"(SELECT w."ID", l."TenLopHP", )") + kCourseWithCredits + R"( AS "TenHPS",
                  CAST(l."SL" AS TEXT) || '/' || CAST(l."SLMax" AS TEXT) AS "SLS",
                  CASE WHEN w."TrangThai" = 0 THEN (SELECT COUNT(*) FROM "DangKyCho" x WHERE x."KeHoachID" = w."KeHoachID"
                       AND x."TrangThai" = 0 AND x."ID" <= w."ID") END AS "ViTri",
                  w."TrangThai",
                  CASE WHEN w."TrangThai" = 1 THEN 'Đã đăng ký'
                       WHEN s."BatDauDangKy" <= @Now AND s."KetThucDangKy" >= @Now THEN 'Đang chờ'
                       ELSE 'Đã đóng' END AS "TenTrangThai",
                  w."LyDo", w."NgayInsert", w."NgayXuLy", w."MaSV", w."KeHoachID", w."MaHP"
                  FROM "DangKyCho" w
                  JOIN "HeThong" s ON s."ID" = 1 AND w."NamHoc" = s."NamHocDangKy" AND w."HocKy" = s."HocKyDangKy"
                  JOIN "LopHocPhan" l ON l."KeHoachID" = w."KeHoachID"
                  JOIN "HocPhan" h ON h."MaHP" = w."MaHP"
                  WHERE w."MaSV" = @MaSV AND w."TrangThai" IN (0, 1))",
           {}},
          {{"ID", T::Integer},
           {"TenLopHP", T::Text},
           {"TenHPS", T::Text},
           {"SLS", T::Text},
           {"ViTri", T::Integer},
           {"TrangThai", T::Integer},
           {"TenTrangThai", T::Text},
           {"LyDo", T::Text},
           {"NgayInsert", T::DateTime},
           {"NgayXuLy", T::DateTime},
           {"MaSV", T::Text},
           {"KeHoachID", T::Integer},
           {"MaHP", T::Text}}};
}

}  // namespace

void registerWaitlistObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(waitingOf());
  // Check only: answers whether the student may wait and at which place.
  catalog.addProcedure({"SP_HocPhanCho",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("TenLopHP", T::Text)},
                        checkWaitProc});
  // Join; HostName defaults to an empty text when not given.
  catalog.addProcedure({"SP_Insert_Cho_LopHP_SV",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("TenLopHP", T::Text),
                         ParameterDef::optional("HostName", T::Text, Value::text(""))},
                        joinWait});
  // Leave, naming the section by its plan ID rather than its code.
  catalog.addProcedure({"SP_Del_Cho_LopHP_SV",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("KeHoachID", T::Integer),
                         ParameterDef::optional("HostName", T::Text, Value::text(""))},
                        leaveWait});

  using catalog::Access;
  // As with the add: the check answers others only the reason, the changes
  // refuse and audit; the list answers only the owner.
  catalog.addShape({"Exec SP_HocPhanCho 'SV0001','INF101.01'", Access::Anyone});
  catalog.addShape({"Exec SP_Insert_Cho_LopHP_SV 'SV0001','INF101.01','PC-01'", Access::Anyone});
  catalog.addShape({"Exec SP_Del_Cho_LopHP_SV 'SV0001',1234,'PC-01'", Access::Anyone});
  // Only the owning student may read the list; the row number is added by the query itself.
  catalog.addShape(
      {"SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho ('SV0001')", Access::OwnStudent});
}

}  // namespace qzv::procs::reg
