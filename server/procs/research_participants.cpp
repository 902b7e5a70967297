// The people who take part in a proposal or a project: the list
// (FC_KHThamGia), adding a found student or lecturer, the role number and
// periods typed in the list, and removal.
#include "server/procs/research_work.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"

namespace qzv::procs::research {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using T = ValueType;

// Cap on rows under one MaThamGia, counted by add over all roles, the leader and supervisor
// included. With 30 rows already present, a 31st is refused before the insert.
constexpr int kMaxParticipants = 30;
// Role numbers stored in STT. add gives a student kMember and a lecturer kSupervisor. save keeps
// the owner at kLeader, and no student may give, change or remove kSupervisor.
constexpr int kLeader = 1, kMember = 2, kSupervisor = 4;

constexpr char kSupervisorIsStaffs[] =
    "Người hướng dẫn do nhà trường phân công: sinh viên không được đặt, đổi hay xóa người hướng dẫn.";
constexpr char kNotTheSupervisor[] =
    "Chỉ thêm được giảng viên hướng dẫn mà nhà trường đã phân công cho đề tài này.";
constexpr char kLeaderRoleIsTheLeaders[] = "Loại tham gia 1 (Chủ nhiệm) chỉ dành cho chủ nhiệm đề tài.";

// Only someone who takes part sees who else does.
catalog::RelationDef participants() {
  // TT numbers the rows in ID order. HoTen tries the student's name, then the lecturer's, then
  // falls back to the raw MaNguoi when neither join matches.
  static const std::vector<OutColumn> columns = {
      {R"(ROW_NUMBER() OVER (ORDER BY g."ID"))", "TT", T::Integer},
      {R"(g."ID")", "ID", T::Integer},
      {R"(g."STT")", "STT", T::Integer},
      {R"(COALESCE(sv."HoLot" || ' ' || sv."Ten", cb."HoLot" || ' ' || cb."Ten", g."MaNguoi"))", "HoTen", T::Text},
      {R"(g."SoTiet")", "SoTiet", T::Float},
      {R"(l."LoaiThamGia")", "LoaiThamGia", T::Text},
      {R"(g."MaNguoi")", "MaNguoi", T::Text},
      {R"(g."MaThamGia")", "MaThamGia", T::Text},
  };
  // The three EXISTS clauses let the viewer through if they are a listed participant, or the MaSV
  // on the proposal or project with that code. Anyone else gets an empty list rather than an
  // error.
  catalog::RelationDef def = relation(
      "FC_KHThamGia", {ParameterDef::required("MaThamGia", T::Text)}, columns,
      R"(FROM "KHThamGia" g
         LEFT JOIN "KHLoaiThamGia" l ON l."STT" = g."STT"
         LEFT JOIN "SinhVien" sv ON sv."MaSV" = g."MaNguoi"
         LEFT JOIN "CanBo" cb ON cb."IDCB" = g."MaNguoi"
         WHERE g."MaThamGia" = @MaThamGia
           AND (EXISTS (SELECT 1 FROM "KHThamGia" v WHERE v."MaThamGia" = @MaThamGia AND v."MaNguoi" = @Viewer)
             OR EXISTS (SELECT 1 FROM "KHThuyetMinh" t WHERE t."ThuyetMinhID" = @MaThamGia AND t."MaSV" = @Viewer)
             OR EXISTS (SELECT 1 FROM "KHDeTaiCS" p WHERE p."DeTaiID" = @MaThamGia AND p."MaSV" = @Viewer)))");
  auto base = def.onOpen;
  // Wraps the default onOpen so its bindings are made first. Viewer is then added from the
  // verified session, never from the call's arguments.
  def.onOpen = [base](ExecContext& ctx, const std::vector<Value>& args) {
    base(ctx, args);
    std::string viewer = actingStudent(ctx);
    // No verified student: a code no row carries.
    ctx.bodyValues["Viewer"] = Value::text(viewer.empty() ? std::string("\x01") : viewer);
  };
  return def;
}

// The lecturer the staff named to supervise the work (on its proposal).
std::string supervisorOnRecord(store::Connection& c, const Work& w) {
  // A project keeps no supervisor of its own, so for a project the proposal it came from is read
  // through proposalCode. The result is an empty string when no proposal row exists.
  ResultSet r = rawQuery(c, R"(SELECT "NguoiHD" FROM "KHThuyetMinh" WHERE "ThuyetMinhID" = ?)",
                         {Value::text(w.project ? w.proposalCode : w.code)});
  return r.rows.empty() ? std::string() : toText(r.rows[0][0]);
}

// Never returns an empty optional: an unknown code is refused here, so callers dereference the
// result directly.
std::optional<Work> workOf(store::Connection& c, const std::string& code, const DateTime& day) {
  auto w = workByCode(c, code, day);
  if (!w) throw Refusal{"Không tìm thấy thuyết minh hoặc đề tài " + code + ".", "work " + code + " unknown"};
  return w;
}

// Checks run in this order: the caller is the student named, the caller may change the work, the
// person exists, a lecturer must be the supervisor on record, the person is not already listed,
// and the cap is not reached. Only then is the row inserted.
ResultSet add(ExecContext& ctx, const Args& a) {
  const std::string key = a.text("MaThamGia"), person = a.text("MaNguoi"), maSV = a.text("MaSV");
  requireOwnStudent(ctx, maSV, "USP_KHThamGia_Insert");
  const DateTime day = today(ctx);
  try {
    writeOrRefuse(ctx, "USP_KHThamGia_Insert", [&](store::Connection& c) {
      auto w = workOf(c, key, day);
      // Who works on it is the leader's choice, as every change to others' rows.
      requireChange(c, ctx, *w, true);
      // personName sets student, and an empty name means no student or lecturer has this code.
      bool student = false;
      if (personName(c, person, &student).empty())
        throw Refusal{"Không tìm thấy sinh viên hoặc giảng viên có mã " + person + ".", "person " + person + " unknown"};
      // A lecturer enters as the supervisor, which the staff assign: only
      // the one named on the proposal.
      if (!student && person != supervisorOnRecord(c, *w))
        throw Refusal{kNotTheSupervisor, "lecturer " + person + " is not the supervisor of " + key};
      if (takesPart(c, *w, person))
        throw Refusal{"Người này đã có trong danh sách tham gia đề tài.", person + " already takes part in " + key};
      // The count and the insert run in the same write, so the cap is checked against the rows
      // that call sees.
      ResultSet n = rawQuery(c, R"(SELECT COUNT(*) FROM "KHThamGia" WHERE "MaThamGia" = ?)", {Value::text(key)});
      if (toInt(n.rows.at(0).at(0)) >= kMaxParticipants)
        throw Refusal{"Danh sách tham gia đã đủ " + std::to_string(kMaxParticipants) + " người.", key + " is full"};
      // The role follows the kind of person: student → kMember (2), lecturer → kSupervisor (4).
      // The caller never picks it.
      execute(c, R"(INSERT INTO "KHThamGia" ("MaThamGia", "MaNguoi", "LaSinhVien", "STT") VALUES (?, ?, ?, ?))",
              {Value::text(key), Value::text(person), Value::boolean(student),
               Value::integer(student ? kMember : kSupervisor)});
    });
  } catch (const store::StoreError& e) {
    // The same person dropped twice at once: the second finds the first.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    // Only a constraint violation is read as a duplicate; any other store error goes up unchanged.
    // The refusal is logged, and the client gets the same text as the ordinary duplicate check.
    ctx.refuse("USP_KHThamGia_Insert", person + " already takes part in " + key + " (concurrent)");
    throw sql::SqlError(sql::ErrorKind::ProcedureFailed, "Người này đã có trong danh sách tham gia đề tài.");
  }
  // Success is a single verdict row with Err 0 and an empty NoiDung.
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// The row a participant statement names, with its work; throws Refusal.
struct Participant {
  Work work;
  std::string person;
  int64_t stt = 0;
  // Kept as a Value rather than a number, so save can tell a stored NULL from 0.
  Value soTiet;
};
// Loads the row by ID together with its work via workOf, so an ID whose MaThamGia names no known
// work is refused too.
Participant participantRow(store::Connection& c, int64_t id, const DateTime& day) {
  ResultSet r = rawQuery(c, R"(SELECT "MaThamGia", "MaNguoi", "STT", "SoTiet" FROM "KHThamGia" WHERE "ID" = ?)",
                         {Value::integer(id)});
  if (r.rows.empty())
    throw Refusal{"Không tìm thấy người tham gia.", "participant id " + std::to_string(id) + " unknown"};
  const Row& x = r.rows[0];
  return {*workOf(c, toText(x[0]), day), toText(x[1]), toInt(x[2]), x[3]};
}

// Someone other than oneself is the leader's to change; the supervisor is
// the staff's alone. Throws Refusal.
void requireRightsOver(const ExecContext& ctx, const Participant& p, const char* what) {
  // The supervisor row is refused to every student caller. Otherwise the caller must be the row's
  // own person or the work's owner. For example, member SV2 editing SV3 on a work owned by SV1
  // gets kLeaderOnly.
  const std::string me = actingStudent(ctx);
  const std::string row = p.work.code + " row of " + p.person;
  if (p.stt == kSupervisor) throw Refusal{kSupervisorIsStaffs, std::string(what) + " supervisor " + row};
  if (p.person != me && p.work.owner != me)
    throw Refusal{kLeaderOnly, std::string(what) + " " + row + " by member " + me};
}

// Refusals come back as a verdict row: the client shows NoiDung once the
// list shows the server's state again.
ResultSet save(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  // Unlike add and remove, a failed session check here returns a verdict row with Err 1 instead of
  // throwing.
  if (!mayChange(ctx, maSV)) {
    ctx.refuse("USP_KHThamGia_Upd", "student " + maSV + ": session is " + ctx.session.studentCode);
    return outcome("Err", 1, refusalText(ctx, maSV));
  }
  const DateTime day = today(ctx);
  try {
    writeOrRefuse(ctx, "USP_KHThamGia_Upd", [&](store::Connection& c) {
      const Participant p = participantRow(c, a.integer("ID"), day);
      const Work& w = p.work;
      const std::string& person = p.person;
      requireChange(c, ctx, w, false);
      // STT is declared optional, so a null role has to be refused here.
      if (a.isNull("STT")) throw Refusal{"Hãy nhập Loại tham gia.", "no role"};
      const int64_t stt = a.integer("STT");
      // An unknown role is answered with every known role in STT order, as "n name, n name", so
      // the user can pick a valid number.
      ResultSet role = rawQuery(c, R"(SELECT COUNT(*) FROM "KHLoaiThamGia" WHERE "STT" = ?)", {Value::integer(stt)});
      if (toInt(role.rows.at(0).at(0)) == 0) {
        ResultSet all = rawQuery(c, R"(SELECT "STT", "LoaiThamGia" FROM "KHLoaiThamGia" ORDER BY "STT")");
        std::string list;
        for (const Row& r : all.rows)
          list += (list.empty() ? "" : ", ") + std::to_string(toInt(r[0])) + " " + toText(r[1]);
        throw Refusal{"Loại tham gia " + std::to_string(stt) + " không có (" + list + ").",
                      "role " + std::to_string(stt) + " unknown"};
      }
      // Runs before the no-change shortcut, so an owner row holding any other role is refused even
      // when sent back unchanged.
      if (person == w.owner && stt != kLeader)
        throw Refusal{"Chủ nhiệm đề tài giữ Loại tham gia 1.", "leader's role changed to " + std::to_string(stt)};
      const Value soTiet = a["SoTiet"];
      // The bounds are inclusive: 0 and 1000 pass. A NaN fails both comparisons and is refused.
      if (!soTiet.isNull() && !(toFloat(soTiet) >= 0 && toFloat(soTiet) <= 1000))
        throw Refusal{"Số tiết phải từ 0 đến 1000.", "periods out of range"};
      // The row sent back unchanged (the list posts what it shows) is no change.
      const bool samePeriods = soTiet.isNull() ? p.soTiet.isNull() : !p.soTiet.isNull() && toFloat(soTiet) == toFloat(p.soTiet);
      // Comes before the rights checks, so a list posted back whole passes. That includes the
      // supervisor's row and other members' unchanged rows.
      if (stt == p.stt && samePeriods) return;
      requireRightsOver(ctx, p, "change of");
      // Even the owner cannot move a row into the supervisor role; that role only enters through
      // add for the lecturer on record.
      if (stt == kSupervisor) throw Refusal{kSupervisorIsStaffs, "supervisor role given to " + person};
      if (stt == kLeader && person != w.owner)
        throw Refusal{kLeaderRoleIsTheLeaders, "leader's role given to " + person + " in " + w.code};
      // SoTiet is written as sent, so a null clears the stored periods.
      execute(c, R"(UPDATE "KHThamGia" SET "STT" = ?, "SoTiet" = ? WHERE "ID" = ?)",
              {Value::integer(stt), soTiet, Value::integer(a.integer("ID"))});
    });
  } catch (const sql::SqlError& e) {
    // Refusals and other SQL errors raised inside the write become Err 1 with the message as
    // NoiDung, instead of failing the call.
    return outcome("Err", 1, e.what());
  }
  return outcome("Err", 0, "");
}

// Unlike save, refusals propagate as errors. The owner's row can never be removed, and the
// supervisor's row falls to requireRightsOver.
ResultSet remove(ExecContext& ctx, const Args& a) {
  const DateTime day = today(ctx);
  writeOrRefuse(ctx, "USP_KHThamGia_Del", [&](store::Connection& c) {
    const Participant p = participantRow(c, a.integer("ID"), day);
    requireChange(c, ctx, p.work, false);
    if (p.person == p.work.owner)
      throw Refusal{"Không được xóa chủ nhiệm đề tài khỏi danh sách tham gia.",
                    "leader of " + p.work.code + " removed"};
    requireRightsOver(ctx, p, "removal of");
    execute(c, R"(DELETE FROM "KHThamGia" WHERE "ID" = ?)", {Value::integer(a.integer("ID"))});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

}  // namespace

void registerParticipantObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(participants());
  catalog.addProcedure({"USP_KHThamGia_Insert",
                        {ParameterDef::required("MaThamGia", T::Text), ParameterDef::required("MaNguoi", T::Text),
                         ParameterDef::required("MaSV", T::Text)},
                        add});
  catalog::ProcedureDef saveDef{"USP_KHThamGia_Upd",
                                {ParameterDef::required("ID", T::Integer), ParameterDef::optional("STT", T::Integer),
                                 ParameterDef::optional("SoTiet", T::Float), ParameterDef::required("MaSV", T::Text)},
                                save};
  // Text shown when STT or SoTiet cannot be read as numbers.
  saveDef.malformedCall = "Loại tham gia và số tiết phải là số. Dữ liệu không được lưu.";
  catalog.addProcedure(saveDef);
  catalog.addProcedure({"USP_KHThamGia_Del", {ParameterDef::required("ID", T::Integer)}, remove});

  // The list answers only to someone who takes part; the procedures check
  // their own rights.
  using catalog::Access;
  // Each example registers a call shape with Access::Anyone. The list is filtered by its own
  // WHERE, and every procedure runs its own rights checks.
  for (const char* example :
       {"Select * From FC_KHThamGia('TM20260001')", "Exec  USP_KHThamGia_Insert  'TM20260001','GV0001','SV0001'",
        "Exec USP_KHThamGia_Upd 5 ,2,30,'SV0001'", "Exec USP_KHThamGia_Del 5"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs::research
