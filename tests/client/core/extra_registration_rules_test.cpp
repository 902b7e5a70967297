// Summer, re-examination and English test tabs: statements with their blanks
// and quoting, grid colours, button rules and the announcement text.
#include <gtest/gtest.h>

#include "client/extra_registration/rules.h"
#include "client/extra_registration/statements.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::extra;

namespace {

// Text arguments have single quotes doubled (MAT'201 becomes MAT''201, and PC-01 'A' ends as
// ''A'''). Numbers are spliced bare. The odd spaces in each template, such as "( '" and ", 2024",
// are part of the expected text.
TEST(ExtraRegistrationStatements, AreByteExactWithQuotesDoubled) {
  struct Case {
    QString built, expected;
  } cases[] = {
      {sql::summerCourses("21001234", 1), "Exec SP_MaSV_CTDT_HocHe '21001234',1"},
      {sql::summerRegistrations("21001234", 2024), "Exec SP_DangKyHocHe '21001234', 2024"},
      {sql::summerCancelled("21001234"), "Select * From FC_DangKyHocHe_Del( '21001234')"},
      {sql::summerCheck("21001234", "MAT'201"), "Select * From FC_DangKyHocHe_KT('21001234','MAT''201')"},
      {sql::summerAdd("21001234", "MAT201", 2, "PC-01 'A'"),
       "Exec SP_DangKyHocHe_Insert '21001234','MAT201',2,'PC-01 ''A'''"},
      {sql::summerCancel(55), "Exec SP_DangKyHocHe_Del 55"},
      {sql::retakeRegister(1234, "PC-01"), "Exec SP_DangKyThilai_insert 1234,'PC-01'"},
      {sql::retakeCancel(1234), "Exec SP_DangKyThilai_Del 1234"},
      {sql::kEnglishPlans, "Select * From FC_KeHoachNLTA ()"},
      {sql::englishRegistration("21001234", 3),
       "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
       "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
       "From BangDiemNLTA where MaSV='21001234' and KeHoachID=3"},
      {sql::englishRegistrations("2100'1"),
       "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From BangDiemNLTA where MaSV='2100''1'"},
      {sql::kEnglishConversion, "Select * From QuiDoiNLTA"},
      {sql::englishResults("21001234"), "Select * From FC_BangDiem_NLTA('21001234')"},
      {sql::englishCheck("21001234", 3), "Select * From FC_DangKyNLTA_KT('21001234',3)"},
      {sql::englishRegister("21001234", 3), "Exec SP_DangKyNLTA_Insert '21001234',3"},
      {sql::englishCancel("21001234", 3), "Exec SP_DangKyNLTA_Delete '21001234',3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(ExtraRegistrationRules, SummerGridColours) {
  const CellState normal{false, false}, justSelected{true, false}, selectedFocused{true, true};
  // DBGrid9: any mark greys the course, even when selected.
  EXPECT_EQ(summerCourseColour(0.1, 2, justSelected), kGrey);
  // With no mark, kind 3 is money green only while unselected, while kind 4 stays aqua even when
  // selected and focused.
  EXPECT_EQ(summerCourseColour(0, 3, normal), kMoneyGreen);
  EXPECT_EQ(summerCourseColour(0, 4, normal), kAqua);
  EXPECT_EQ(summerCourseColour(0, 3, justSelected), std::nullopt);
  EXPECT_EQ(summerCourseColour(0, 4, selectedFocused), kAqua);
  // DBGrid11: state 0 red whatever the state; otherwise striped.
  EXPECT_EQ(summerRegistrationColour(0, 2, justSelected), kRed);
  // Rows with a non-zero first value paint money green for 1 and nothing for 2, and lose the
  // colour when selected.
  EXPECT_EQ(summerRegistrationColour(1, 1, normal), kMoneyGreen);
  EXPECT_EQ(summerRegistrationColour(1, 2, normal), std::nullopt);
  EXPECT_EQ(summerRegistrationColour(1, 1, justSelected), std::nullopt);
}

TEST(ExtraRegistrationRules, ButtonsAndGuards) {
  // The zero-based choice maps to the stored value: 0 gives 1 and 1 gives 2.
  EXPECT_EQ(timeOfDayValue(0), 1);
  EXPECT_EQ(timeOfDayValue(1), 2);

  // State 1 offers registering and state 2 offers cancelling. States 0 and 3 offer neither.
  EXPECT_EQ(retakeOffer(1), (RetakeOffer{true, false}));
  EXPECT_EQ(retakeOffer(2), (RetakeOffer{false, true}));
  EXPECT_EQ(retakeOffer(0), (RetakeOffer{false, false}));
  EXPECT_EQ(retakeOffer(3), (RetakeOffer{false, false}));
  // The guard goes on when the mark text is not exactly "P" and the request fits: registering
  // needs an empty dangKy, cancelling a non-empty one. Lower-case "p" is not "P", so it passes.
  struct G {
    const char *diemChu, *dangKy;
    bool registering, goes;
  } guards[] = {{"P", "", true, false},  {"P", "X", false, false}, {"D", "X", true, false}, {"D", "", true, true},
                {"D", "X", false, true}, {"D", "", false, false},  {"p", "", true, true}};  // exact comparison
  for (const G& g : guards)
    EXPECT_EQ(retakeGoesOn(g.diemChu, g.dangKy, g.registering), g.goes) << g.diemChu << g.dangKy << g.registering;

  // A true first argument or a negative second argument gives neither flag. Otherwise the first
  // flag is set only for 0, and the second unless the optional is false.
  EXPECT_EQ(englishOffer(false, -1, std::nullopt), (EnglishOffer{false, false}));
  EXPECT_EQ(englishOffer(false, 0, std::nullopt), (EnglishOffer{true, true}));
  EXPECT_EQ(englishOffer(false, 0, false), (EnglishOffer{true, false}));
  EXPECT_EQ(englishOffer(false, 5, true), (EnglishOffer{false, true}));
  EXPECT_EQ(englishOffer(true, 5, false), (EnglishOffer{false, false}));
  EXPECT_EQ(englishOffer(false, -1, true), (EnglishOffer{false, false}));

  // The row is still there for 3 of 3, but not for 4 or 0 of 3.
  EXPECT_TRUE(rowStillThere(3, 3));
  EXPECT_FALSE(rowStillThere(4, 3));
  EXPECT_FALSE(rowStillThere(0, 3));
}

TEST(ExtraRegistrationRules, AnnouncementText) {
  EXPECT_EQ(announcement("{\\rtf1\\ansi KIỂM TRA\\par Sinh vi\\'ean \\u7879?ng k\\{y\\}.}").text,
            "KIỂM TRA\nSinh viên ệng k{y}.");
  EXPECT_FALSE(announcement("{\\rtf1 a}").html);
  EXPECT_EQ(announcement("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\*\\generator Writer;}\\f0 Lịch thi}").text,
            "Lịch thi");
  EXPECT_TRUE(announcement("<b>Đợt 2</b>").html);
  EXPECT_EQ(announcement("Thi ngày 20/12").text, "Thi ngày 20/12");
}

}  // namespace
