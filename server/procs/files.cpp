// File transfer: the student's photo and profile PDF (kinds 1 and 2, packed,
// readable and writable only by that student's verified, logged-on
// session), regulation files and guidance videos (kind 6, plain), and the
// packed documents of the syllabus and programme tabs. Every file lives in
// StoredFile; the record's Hinh is computed from it, so it is always in
// step with what is stored.
#include "server/procs/files.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/pack.h"
#include "server/procs/procs.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"
#include "server/store/stored_file.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using V = ValueType;
namespace sf = store::stored_file;

std::mutex limitsMutex;
FileLimits limits;

constexpr char kNoFile[] = "Chưa có file trên hệ thống.";
constexpr char kNoDocument[] = "Không tìm thấy file trên hệ thống.";
constexpr char kSyllabusNotApproved[] = "Đề cương học phần chưa Duyệt nên chưa được xem";

struct Stored {
  bool found = false;
  std::string name;
  std::string data;
};

Stored readStored(ExecContext& ctx, const char* nhom, int64_t loai, const std::string& khoa) {
  Stored out;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = typedQuery(c,
                             "SELECT \"TenFile\", \"Data\" FROM \"StoredFile\" WHERE \"Nhom\" = ? AND \"Loai\" = ? "
                             "AND \"Khoa\" = ?",
                             {Value::text(nhom), Value::integer(loai), Value::text(khoa)},
                             {{"TenFile", V::Text}, {"Data", V::Blob}});
    if (r.rows.empty() || r.rows[0][1].isNull()) return;
    out.found = true;
    out.name = toText(r.rows[0][0]);
    out.data = r.rows[0][1].asBlob();
  });
  return out;
}

// A refusal answers only its code and reason: no file columns at all.
ResultSet fetchRow(int64_t err, const std::string& message, const Stored& f) {
  if (err != 0) return oneRow({{"Err", Value::integer(err)}, {"ErrorMessage", Value::text(message)}});
  ResultSet r;
  r.columns = {{"Err", V::Integer}, {"ErrorMessage", V::Text}, {"Data", V::Blob}, {"FileName", V::Text}};
  r.rows.push_back({Value::integer(err), Value::text(message), f.found ? Value::blob(f.data) : Value::null(),
                    f.found ? Value::text(f.name) : Value::null()});
  return r;
}

// USP_QZV_LoadFile Khoa, Loai.
ResultSet loadFile(ExecContext& ctx, const Args& a) {
  const std::string khoa = a.text("Khoa");
  const int64_t loai = a.integer("Loai");
  if (loai == sf::kPhoto || loai == sf::kProfilePdf) {
    if (!mayChange(ctx, khoa)) {
      // The photo is asked for at every opening of the record, also while
      // sign-in has not verified the password yet: only another student's
      // code is a refusal worth keeping.
      const bool own = !khoa.empty() && ctx.session.studentCode == khoa;
      if (!own) ctx.refuse("USP_QZV_LoadFile", "file of student " + khoa + ": session is " + ctx.session.studentCode);
      return fetchRow(1, own ? kNotSignedIn : kNotYourRecord, {});
    }
    Stored f = readStored(ctx, sf::kStudent, loai, khoa);
    return f.found ? fetchRow(0, "", f) : fetchRow(1, kNoFile, {});
  }
  if (loai == sf::kRegulationFile) {
    Stored f = readStored(ctx, sf::kRegulation, loai, khoa);
    return f.found ? fetchRow(0, "", f) : fetchRow(1, kNoDocument, {});
  }
  return fetchRow(1, kBadKind, {});
}

// The packed documents answer FileName and Data; no Err is read, so a
// missing file is an error the student sees.
ResultSet documentRow(const Stored& f) {
  if (!f.found) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kNoDocument);
  ResultSet r;
  r.columns = {{"FileName", V::Text}, {"Data", V::Blob}};
  r.rows.push_back({Value::text(f.name), Value::blob(f.data)});
  return r;
}

ResultSet syllabusFile(ExecContext& ctx, const Args& a) {
  const int64_t id = a.integer("ID");
  bool approved = false;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"Duyet\" FROM \"HocPhan_DCCT\" WHERE \"ID\" = ?", {Value::integer(id)});
    approved = !r.rows.empty() && toInt(r.rows[0][0]) != 0;
  });
  if (!approved) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kSyllabusNotApproved);
  return documentRow(readStored(ctx, sf::kSyllabus, 0, std::to_string(id)));
}

ResultSet materialFile(ExecContext& ctx, const Args& a) {
  return documentRow(readStored(ctx, sf::kMaterial, 0, std::to_string(a.integer("TaiLieuID"))));
}

ResultSet programmeFile(ExecContext& ctx, const Args& a) {
  return documentRow(readStored(ctx, sf::kProgramme, 0, a.text("ID")));
}

[[noreturn]] void refuseUpload(const std::string& text) { throw sql::SqlError(sql::ErrorKind::ProcedureFailed, text); }

// USP_QZV_UpFile MaSV, :para, Loai. Everything is checked before anything
// is written: the owner, the profile's lock, the size packed and unpacked,
// and that the bytes are what the kind says.
ResultSet upFile(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const int64_t loai = a.integer("Loai");
  requireOwnStudent(ctx, maSV, "USP_QZV_UpFile");
  if (loai != sf::kPhoto && loai != sf::kProfilePdf) refuseUpload(kBadKind);
  const bool photo = loai == sf::kPhoto;

  int64_t svxn = -1;
  bool hasPhoto = false;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"SVXN\" FROM \"SinhVien\" WHERE \"MaSV\" = ?", {Value::text(maSV)});
    if (!r.rows.empty()) svxn = toInt(r.rows[0][0]);
    r = rawQuery(c, "SELECT COUNT(*) FROM \"StoredFile\" WHERE \"Nhom\" = ? AND \"Loai\" = ? AND \"Khoa\" = ?",
                 {Value::text(sf::kStudent), Value::integer(sf::kPhoto), Value::text(maSV)});
    hasPhoto = !r.rows.empty() && toInt(r.rows[0][0]) > 0;
  });
  // The client offers the same rules; the server decides.
  if (photo && hasPhoto && svxn != 0) refuseUpload(kPhotoLocked);
  if (!photo && svxn != 1) refuseUpload(kPdfLocked);

  const size_t limit = photo ? fileLimits().photoBytes : fileLimits().pdfBytes;
  const Value& para = a["Data"];
  if (para.isNull() || para.type() != V::Blob) refuseUpload(kNotPacked);
  const std::string& packed = para.asBlob();
  if (packed.size() > limit) refuseUpload(tooLargeText(limit));
  // Only the size and the first bytes are checked: the file is not held
  // unpacked beside its packed form.
  PackedSummary unpacked;
  try {
    unpacked = summarizePacked(packed, limit, 8);
  } catch (const PackError& e) {
    refuseUpload(std::strstr(e.what(), "larger than") ? tooLargeText(limit) : std::string(kNotPacked));
  }
  if (photo ? !looksLikePicture(unpacked.head) : !looksLikePdf(unpacked.head))
    refuseUpload(photo ? kNotAPicture : kNotAPdf);

  const DateTime now = ctx.now();
  ctx.db.write([&](store::Connection& c) {
    execute(c, "DELETE FROM \"StoredFile\" WHERE \"Nhom\" = ? AND \"Loai\" = ? AND \"Khoa\" = ?",
            {Value::text(sf::kStudent), Value::integer(loai), Value::text(maSV)});
    execute(c,
            "INSERT INTO \"StoredFile\" (\"Nhom\", \"Loai\", \"Khoa\", \"TenFile\", \"Data\", \"KichThuoc\", "
            "\"NgayInsert\", \"MaSVInsert\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {Value::text(sf::kStudent), Value::integer(loai), Value::text(maSV),
             Value::text(maSV + (photo ? ".img" : ".PDF")), para,
             Value::integer(static_cast<int64_t>(unpacked.size)), Value::dateTime(now), Value::text(maSV)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"ErrorMessage", Value::text("")}});
}

}  // namespace

void setFileLimits(const FileLimits& l) {
  std::lock_guard<std::mutex> lock(limitsMutex);
  limits = l;
}

FileLimits fileLimits() {
  std::lock_guard<std::mutex> lock(limitsMutex);
  return limits;
}

std::string tooLargeText(size_t limitBytes) {
  const double mb = static_cast<double>(limitBytes) / (1024.0 * 1024.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", mb);
  return std::string("File quá lớn: tối đa ") + buf + " MB. File không được lưu.";
}

bool looksLikePicture(std::string_view b) {
  static const char png[] = "\x89PNG\r\n\x1a\n";
  if (b.size() < 8) return false;
  return b.substr(0, 2) == "BM" || b.substr(0, 8) == std::string_view(png, 8) || b.substr(0, 3) == "GIF" ||
         (static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8);
}

bool looksLikePdf(std::string_view b) { return b.substr(0, 5) == "%PDF-"; }

void registerFileObjects(catalog::Catalog& catalog) {
  catalog.addProcedure({"USP_QZV_LoadFile",
                        {ParameterDef::required("Khoa", V::Text), ParameterDef::required("Loai", V::Integer)},
                        loadFile});
  catalog.addProcedure({"USP_QZV_UpFile",
                        {ParameterDef::required("MaSV", V::Text), ParameterDef::required("Data", V::Blob),
                         ParameterDef::required("Loai", V::Integer)},
                        upFile});
  catalog.addProcedure(
      {"USP_HocPhan_DeCuongChiTiet_DownLoadFile", {ParameterDef::required("ID", V::Integer)}, syllabusFile});
  catalog.addProcedure(
      {"USP_DCCTHP_TaiLieu_DownLoadFile", {ParameterDef::required("TaiLieuID", V::Integer)}, materialFile});
  catalog.addProcedure({"USP_CTDT_DownLoadFile", {ParameterDef::required("ID", V::Text)}, programmeFile});

  // The procedures check their own rights (kinds 1 and 2: the session's
  // own verified student; documents: anyone).
  using catalog::Access;
  for (const char* example :
       {"Exec USP_QZV_LoadFile   'SV0001',1", "Exec USP_QZV_LoadFile 'SV0001',2", "Exec USP_QZV_LoadFile 30,6",
        "Exec USP_QZV_UpFile 'SV0001',:para,1", "Exec USP_HocPhan_DeCuongChiTiet_DownLoadFile   31",
        "Exec USP_DCCTHP_TaiLieu_DownLoadFile   8", "Exec USP_CTDT_DownLoadFile   4",
        "Select * From Program where ID=7"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs
