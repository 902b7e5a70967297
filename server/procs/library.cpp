// The syllabus tab's and the library tab's reads: a course's syllabus
// versions, the catalogue search, a title's copies and the loans. All may
// be read before sign-in; a loan names its borrower only to the borrower's
// own verified session.
#include "common/fold_text.h"
#include "common/utf8.h"
#include "server/procs/procs.h"
#include "server/procs/result.h"
#include "server/store/library_search.h"

namespace qzv::procs {
namespace {

using catalog::Access;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using V = ValueType;

// Longest list a catalogue search answers: the first matches, by title.
constexpr int kMaxTitles = 200;

RelationDef syllabusVersions() {
  return {"FC_DCCTHP_MaHP",
          {ParameterDef::required("MaHP", V::Text)},
          {R"(SELECT s."ID", s."MaHP", s."TuNam", s."FileName", s."Duyet", s."NguoiDuyet", s."NguoiInsert",
                     s."NgayInsert", s."NgayBienSoan", s."NguoiBienSoan", s."ThongTinChung", s."TomTatNoiDung",
                     s."MucTieu", s."CDR", s."NhiemVuSV", CAST(s."ThiTyLe" AS DOUBLE PRECISION) AS "ThiTyLe",
                     s."ThiMucDich", s."ThiPhuongPhap", s."ThiCDR", h."TenHP"
              FROM "HocPhan_DCCT" s JOIN "HocPhan" h ON h."MaHP" = s."MaHP"
              WHERE s."MaHP" = @MaHP)",
           {}},
          {{"ID", V::Integer},          {"MaHP", V::Text},          {"TuNam", V::Integer},
           {"FileName", V::Text},       {"Duyet", V::Boolean},      {"NguoiDuyet", V::Text},
           {"NguoiInsert", V::Text},    {"NgayInsert", V::DateTime}, {"NgayBienSoan", V::DateTime},
           {"NguoiBienSoan", V::Text},  {"ThongTinChung", V::Text}, {"TomTatNoiDung", V::Text},
           {"MucTieu", V::Text},        {"CDR", V::Text},           {"NhiemVuSV", V::Text},
           {"ThiTyLe", V::Float},       {"ThiMucDich", V::Text},    {"ThiPhuongPhap", V::Text},
           {"ThiCDR", V::Text},         {"TenHP", V::Text}}};
}

// The criteria are folded here, in the server, and matched against the
// folded search table as substrings; an empty criterion does not narrow.
// A search with no criterion at all answers nothing rather than the whole
// catalogue.
void foldCriteria(ExecContext& ctx, const std::vector<Value>& args) {
  auto arg = [&](size_t i) { return args.size() > i ? toText(args[i]) : std::string(); };
  bool any = false;
  for (size_t i = 0; i < 3; ++i) any = any || !foldForSearch(arg(i)).empty();
  ctx.bodyValues["Mau"] = Value::text(store::searchPattern(arg(0), arg(1), arg(2)));
  ctx.bodyValues["Co"] = Value::integer(any ? 1 : 0);
}

RelationDef catalogueSearch() {
  const std::string body = R"(SELECT ROW_NUMBER() OVER (ORDER BY x."TenTaiLieu", x."DauID") AS "TT", x."TenTaiLieu",
             x."TenTacGia1" || COALESCE(', ' || x."TenTacGia2", '') AS "TenTacGia", x."TenTacGia1", x."TenTacGia2",
             x."Cutter", x."PhanLoai", l."TenLoaiTL",
             (SELECT COUNT(*) FROM "TV_Cuon" c WHERE c."DauID" = x."DauID" AND NOT c."ThanhLy") AS "SL",
             x."NhaXB", x."NamXB", x."LanXB", x."DauID"
      FROM (SELECT d."DauID", d."TenTaiLieu", d."TenTacGia1", d."TenTacGia2", d."Cutter", d."PhanLoai", d."MaLoaiTL",
                   d."NhaXB", d."NamXB", d."LanXB"
            FROM "TV_TraCuu" k JOIN "TV_DauSach" d ON d."DauID" = k."DauID"
            WHERE @Co = 1 AND k."TraCuu" LIKE @Mau
            LIMIT )" + std::to_string(kMaxTitles) +
                           R"() x
      LEFT JOIN "TV_LoaiTL" l ON l."MaLoaiTL" = x."MaLoaiTL")";
  return {"FC_TV_TraCuu",
          {ParameterDef::required("TenTaiLieu", V::Text), ParameterDef::required("TenTacGia", V::Text),
           ParameterDef::required("MaVach", V::Text), ParameterDef::optional("NXB", V::Text, Value::text(""))},
          {body, {}},
          {{"TT", V::Integer},
           {"TenTaiLieu", V::Text},
           {"TenTacGia", V::Text},
           {"TenTacGia1", V::Text},
           {"TenTacGia2", V::Text},
           {"Cutter", V::Text},
           {"PhanLoai", V::Text},
           {"TenLoaiTL", V::Text},
           {"SL", V::Integer},
           {"NhaXB", V::Text},
           {"NamXB", V::Integer},
           {"LanXB", V::Integer},
           {"DauID", V::Text}},
          foldCriteria};
}

// The student a loan may be shown with: the session's own verified,
// logged-on student, or nobody ("" matches no borrower).
std::string ownBorrower(const ExecContext& ctx) {
  const auto& s = ctx.session;
  return s.passwordVerified && s.logonId > 0 ? s.studentCode : std::string();
}

void noteBorrower(ExecContext& ctx, const std::vector<Value>&) {
  ctx.bodyValues["Own"] = Value::text(ownBorrower(ctx));
}

// A copy on loan says so; who holds it only to that borrower.
RelationDef copies() {
  return {"FC_TV_TaiLieuCuon",
          {ParameterDef::required("DauID", V::Text)},
          {R"(SELECT ROW_NUMBER() OVER (ORDER BY c."CuonID") AS "TT", c."DauID", c."CuonID", c."MaVach",
                     k."TenKho", c."ThanhLy",
                     CASE WHEN m."MaBD" IS NULL THEN NULL WHEN m."MaBD" = @Own THEN m."MaBD" ELSE 'Có' END AS "MaBD"
              FROM "TV_Cuon" c
              LEFT JOIN "TV_Kho" k ON k."MaKho" = c."MaKho"
              LEFT JOIN "TV_MuonTra" m ON m."CuonID" = c."CuonID" AND m."NgayGioTra" IS NULL
              WHERE c."DauID" = @DauID)",
           {}},
          {{"TT", V::Integer},
           {"DauID", V::Text},
           {"CuonID", V::Text},
           {"MaVach", V::Text},
           {"TenKho", V::Text},
           {"ThanhLy", V::Boolean},
           {"MaBD", V::Text}},
          noteBorrower};
}

// Loai 0: every loan of student Ma, for that student's own session only
// (anyone else gets no rows, and asking for another student is audited).
// Any other Loai: the loans made or returned today, Ma not used; the
// borrower's code, name, class and the librarians are shown only on the
// session student's own rows.
void openLoans(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string ma = args.size() > 0 ? toText(args[0]) : std::string();
  const int64_t loai = args.size() > 1 && !args[1].isNull() ? toInt(args[1]) : 1;
  const std::string own = ownBorrower(ctx);
  if (loai == 0 && ma != own && ma != ctx.session.studentCode)
    ctx.refuse("FC_TV_MuonTra_Ngay", "loans of " + std::string(firstCharacters(ma, 40)) +
                                         (ctx.session.studentCode.empty() ? ": no student"
                                                                          : ": session is " + ctx.session.studentCode));
  ctx.bodyValues["Own"] = Value::text(own);
  const DateTime now = ctx.now();
  const DateTime day{now.year, now.month, now.day};
  ctx.bodyValues["DayStart"] = Value::dateTime(day);
  ctx.bodyValues["DayEnd"] = Value::dateTime(DateTime{now.year, now.month, now.day, 23, 59, 59, 999});
}

RelationDef loans() {
  return {"FC_TV_MuonTra_Ngay",
          {ParameterDef::required("Ma", V::Text), ParameterDef::required("Loai", V::Integer)},
          {R"(SELECT ROW_NUMBER() OVER (ORDER BY m."NgayGioMuon" DESC, m."ID") AS "TT",
                     CASE WHEN m."MaBD" = @Own THEN m."MaBD" END AS "MaBD",
                     CASE WHEN m."MaBD" = @Own THEN s."HoLot" || ' ' || s."Ten" END AS "HoTen",
                     CASE WHEN m."MaBD" = @Own THEN lp."TenLop" END AS "TenLop",
                     c."MaVach", d."TenTaiLieu", d."TenTacGia1" AS "TenTacGia", l."TenLoaiTL",
                     m."NgayGioMuon", m."NgayGioTra", k."TenKho" AS "Kho",
                     CASE WHEN m."MaBD" = @Own THEN m."USMuon" END AS "USMuon",
                     CASE WHEN m."MaBD" = @Own THEN m."USTra" END AS "USTra",
                     CASE WHEN m."NgayGioTra" IS NULL AND m."HanTra" < @Now THEN 1 ELSE 0 END AS "QuaHan",
                     CASE WHEN m."GiaHan" <> 0 THEN 1 ELSE 0 END AS "GiaHan"
              FROM "TV_MuonTra" m
              JOIN "TV_Cuon" c ON c."CuonID" = m."CuonID"
              JOIN "TV_DauSach" d ON d."DauID" = c."DauID"
              LEFT JOIN "TV_LoaiTL" l ON l."MaLoaiTL" = d."MaLoaiTL"
              LEFT JOIN "TV_Kho" k ON k."MaKho" = c."MaKho"
              LEFT JOIN "SinhVien" s ON s."MaSV" = m."MaBD"
              LEFT JOIN "Lop" lp ON lp."MaLop" = s."MaLop"
              WHERE (@Loai = 0 AND m."MaBD" = @Ma AND m."MaBD" = @Own)
                 OR (@Loai <> 0 AND ((m."NgayGioMuon" >= @DayStart AND m."NgayGioMuon" <= @DayEnd)
                                     OR (m."NgayGioTra" >= @DayStart AND m."NgayGioTra" <= @DayEnd))))",
           {}},
          {{"TT", V::Integer},
           {"MaBD", V::Text},
           {"HoTen", V::Text},
           {"TenLop", V::Text},
           {"MaVach", V::Text},
           {"TenTaiLieu", V::Text},
           {"TenTacGia", V::Text},
           {"TenLoaiTL", V::Text},
           {"NgayGioMuon", V::DateTime},
           {"NgayGioTra", V::DateTime},
           {"Kho", V::Text},
           {"USMuon", V::Text},
           {"USTra", V::Text},
           {"QuaHan", V::Integer},
           {"GiaHan", V::Boolean}},
          openLoans};
}

}  // namespace

void registerLibraryObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(syllabusVersions());
  catalog.addTableFunction(catalogueSearch());
  catalog.addTableFunction(copies());
  catalog.addTableFunction(loans());

  // Syllabi, regulations and the catalogue are public; the loan function
  // decides itself whose rows it shows.
  for (const char* example : {"Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1",
                              "Select * From FC_DCCTHP_MaHP('INF101') where ID=31",
                              "Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=31",
                              "Select * From HocPhan_DCCT_CauTruc where MaHP_ID=31",
                              "Select * From HocPhan_DCCT_KHPP where MaHP_ID=31",
                              "Select * From HocPhan_DCCT_BoPhan where MaHP_ID=31",
                              "Select * From HocPhan_DCCT_TaiLieu where LoaiTL=1 and MaHP_ID=31",
                              "Select * From QuiDinhFile where ID=1 ",
                              "Select * From FC_TV_TraCuu(N'Toán',N'Nguyễn',N'TV0001',N'') ",
                              "Select * From FC_TV_TaiLieuCuon('DS000001')",
                              "Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)",
                              "Select * From FC_TV_MuonTra_Ngay('SV0001',0) where NgayGioTra is null",
                              "Select left(newID(),3) as KQ "})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs
