// The research window's rules without widgets: the date text, the
// named-parameter update byte for byte, the statements, the lock rules,
// the picked codes and the grid colours.
#include <gtest/gtest.h>

#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/research/attachments.h"
#include "client/research/research_state.h"
#include "client/research/rules.h"
#include "client/research/statements.h"
#include "qt_print.h"

#include <QMimeData>

using namespace qzv::client;
using namespace qzv::client::research;
using qzv::Value;

namespace {

// The month and day are zero-padded to two digits, so 9 January 2026 gives "20260109". The year is
// written as it stands, so year 999 gives the seven-character "9990203".
TEST(ResearchRules, YYYYMMDDPadsMonthAndDay) {
  struct Case {
    QDate date;
    const char* text;
  } cases[] = {{{2026, 3, 1}, "20260301"},
               {{2026, 12, 31}, "20261231"},
               {{2026, 1, 9}, "20260109"},
               {{2026, 10, 5}, "20261005"},
               {{999, 2, 3}, "9990203"}};
  // The expected texts are plain ASCII digits, so fromLatin1 turns them into QString unchanged.
  for (const auto& c : cases) EXPECT_EQ(YYYYMMDD(c.date), QString::fromLatin1(c.text));
}

// A registration row as FC_KHDangKy answers it.
std::unique_ptr<RemoteDataset> registration(ScriptedDataService& svc, const Value& tenDeTai, const Value& nn, const Value& batDau,
                           const Value& ketThuc) {
  // The dataset only finds its scripted answer if its command text is exactly this string. That is
  // why the same variable is both registered with the service and set on the dataset.
  const QString text = QStringLiteral("Select * From FC_KHDangKy('21000001')");
  // Only TenDeTai, KinhPhiNN, BatDau and KetThuc come from the arguments; every other column is
  // fixed. Note that DanhGia is null, KinhPhiKhac is 1500000.5 and Xong is true.
  svc.answer(text, makeResult({"ID", "DanhMucID", "ThongBaoID", "LinhVucID", "TenDeTai", "NguoiHD", "ThoiGian",
                               "LoaiHinhID", "GhiChu", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao",
                               "DanhGia", "YKienDieuChinh", "KinhPhiNN", "KinhPhiKhac", "Xong", "BatDau", "KetThuc"},
                              {{Value::integer(7), Value::text("KH00000"), Value::text("TB202601"),
                                Value::text("102"), tenDeTai, Value::text("GV0001"), Value::text("9 tháng"),
                                Value::text("2"), Value::text("Ghi chú"), Value::text("Mục tiêu"),
                                Value::text("Nội dung"), Value::text("Bài báo của O'Neil"), Value::text(""),
                                Value::null(), Value::text(""), nn, Value::real(1500000.5), Value::boolean(true),
                                batDau, ketThuc}}));
  // The dataset keeps a pointer to svc, so the service must outlive the returned dataset. The
  // dataset comes back already opened on its single row.
  auto ds = std::make_unique<RemoteDataset>(&svc, QStringLiteral("TDangKy"));
  ds->setCommandText(text);
  ds->Open();
  return ds;
}

TEST(ResearchRules, UpdateStatementIsByteExact) {
  ScriptedDataService svc;
  {
    // The expected text shows how each value is rendered. The quote in O'Neil is doubled. The real
    // 8000000 prints with no decimals, and the text "2" in LoaiHinhID prints bare while LinhVucID
    // "102" stays quoted. Dates become quoted yyyymmdd, a null DanhGia becomes NULL, and true
    // becomes True.
    auto ds = registration(svc, Value::text("Robot của O'Neil"), Value::real(8000000),
                                    Value::dateTime({2026, 3, 1}), Value::dateTime({2026, 11, 30}));
    EXPECT_EQ(sql::registrationUpdate(*ds),
              QStringLiteral("Exec USP_KHDangKy_Upd @ID=7,@DanhMucID ='KH00000',@ThongBaoID ='TB202601',"
                             "@LinhVucID ='102',@TenDeTai =N'Robot của O''Neil',@NguoiHD ='GV0001',"
                             "@ThoiGian ='9 tháng',@LoaiHinhID =2,@GhiChu =N'Ghi chú',@MucTieu =N'Mục tiêu',"
                             "@NoiDung =N'Nội dung',@SanPhamKhoaHoc =N'Bài báo của O''Neil',@SanPhamDaoTao =N'',"
                             "@DanhGia =NULL,@YKienDieuChinh =N'',@KinhPhiNN =8000000,@KinhPhiKhac =1500000.5,"
                             "@Xong =True,@BatDau ='20260301',@KetThuc ='20261130'"));
  }
  {
    // Empty: a bare value is NULL, never "@KinhPhiNN =,"; dates are NULL.
    auto ds = registration(svc, Value::null(), Value::null(), Value::null(), Value::null());
    const QString s = sql::registrationUpdate(*ds);
    // A null text column still prints as an empty quoted N'' rather than NULL.
    EXPECT_TRUE(s.contains(QStringLiteral(",@TenDeTai =N'',")));
    // A null number prints as NULL, and the neighbouring fixed KinhPhiKhac keeps its decimals.
    EXPECT_TRUE(s.contains(QStringLiteral(",@KinhPhiNN =NULL,@KinhPhiKhac =1500000.5,")));
    EXPECT_TRUE(s.endsWith(QStringLiteral(",@BatDau =NULL,@KetThuc =NULL")));
  }
}

TEST(ResearchRules, StatementsAsTheServerDeclaresThem) {
  // An empty third argument is sent as NULL, but an empty second argument stays N''. Compare the
  // next line, where a filled third argument is quoted without the N prefix.
  EXPECT_EQ(sql::peopleSearch("Nguyễn", "An", ""), "Exec SP_TV_TimSV N'Nguyễn',N'An',NULL");
  EXPECT_EQ(sql::peopleSearch("O'", "", "21000001"), "Exec SP_TV_TimSV N'O''',N'','21000001'");
  // A first argument of 1 adds the DanhMucID='KH00000' filter, while 0 drops it (see two calls
  // below). The boolean only changes the blanks before Phan: two blanks when false, one when true.
  EXPECT_EQ(sql::catalogueItems(1, "KH00", false),
            "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and  Phan='KH00'");
  EXPECT_EQ(sql::catalogueItems(1, "KH01", true),
            "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and Phan='KH01'");
  EXPECT_EQ(sql::catalogueItems(0, "KH01", true),
            "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where Phan='KH01'");
  EXPECT_EQ(sql::fieldsOfGroup("Khoa học xã hội"), "Select * From KHLinhVuc  where LinhVuc1=N'Khoa học xã hội'");
  EXPECT_EQ(sql::openRegistrations("21000001"),
            "Select * From FC_KHDangKy('21000001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
            "FC_KHThuyetMinh('21000001'))");
  // The double blank after Exec is part of the expected byte-for-byte text.
  EXPECT_EQ(sql::newRegistration("TB202601", "21000001"), "Exec  USP_KHDangKy_Insert 'TB202601','21000001',0");
  EXPECT_EQ(sql::withdrawRegistration("7"), "Exec USP_KHDangKy_Del 7");
  // The file kind kRegistrationFile is sent as 4, and ":para" stays literal in the statement text.
  EXPECT_EQ(upFileStatement("7", "Đăng ký.docx", "21000001", kRegistrationFile),
            "Exec USP_QLKH_UpFile 7,:para,N'Đăng ký.docx','21000001',4");
  // Here kBudgetFile is sent as 6; with kTemplateFile on the next call it becomes 1.
  EXPECT_EQ(loadFileStatement("7", kBudgetFile), "Exec USP_QLKH_LoadFile 7,6");
  // A template look-up that found nothing asks for no key, not a syntax error.
  EXPECT_EQ(loadFileStatement("", kTemplateFile), "Exec USP_QLKH_LoadFile NULL,1");
  EXPECT_EQ(templateLookupAll("BM02001"),
            "Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where  TBBMID='BM02001'");
  EXPECT_EQ(regulationLookup(16), "Select * From QuiDinhFile where ID=16 ");
  // The lines of the message are separated by \r characters, not \n.
  EXPECT_EQ(tooLargeMessage(), "File có kích thước quá lớn, Không thể Upload!\rVui lòng chọn \"Nén file PDF\" để giảm "
                               "kích thước còn < 2 MB\rRồi mới Upload được.");
}

// Going by the case labels, any set flag makes the body read-only. The header locks only for
// expired or approved, and not for done. Upload stays on when expired but is off when done or
// approved.
TEST(ResearchRules, LockRulesPerState) {
  struct Case {
    const char* state;
    RegistrationFlags flags;
    bool readOnly, headerReadOnly, upload;
  } cases[] = {
      {"open", {false, false, false, false}, false, false, true},
      {"done", {false, false, false, true}, true, false, false},
      {"expired", {true, false, false, false}, true, true, true},
      {"faculty approved", {false, false, true, false}, true, true, false},
      {"university approved", {false, true, false, false}, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(registrationReadOnly(c.flags), c.readOnly);
    EXPECT_EQ(registrationHeaderReadOnly(c.flags, true), c.headerReadOnly);
    EXPECT_EQ(registrationUploadEnabled(c.flags, true), c.upload);
    // Passing false as the second argument always locks the header and disables upload, whatever
    // the flags are.
    EXPECT_TRUE(registrationHeaderReadOnly(c.flags, false));
    EXPECT_FALSE(registrationUploadEnabled(c.flags, false));
  }
  // Creating is allowed only when the first argument is false, the second is true and the code is
  // non-empty.
  EXPECT_TRUE(newRegistrationEnabled(false, true, "KH00000"));
  EXPECT_FALSE(newRegistrationEnabled(true, true, "KH00000"));
  EXPECT_FALSE(newRegistrationEnabled(false, false, "KH00000"));
  EXPECT_FALSE(newRegistrationEnabled(false, true, ""));
}

TEST(ResearchRules, PickedCodesAndGridColours) {
  // The result is at most the given number of leading characters with no blank left in it. Here
  // the 8-character prefix "KH00000 " comes back as "KH00000", and "1024 Toán" with 3 gives "102".
  EXPECT_EQ(pickedCode("KH00000 Đề tài NCKH (50/Đề tài) ", 8), "KH00000");
  EXPECT_EQ(pickedCode("KH000001234 Dài", 8), "KH000001");
  EXPECT_EQ(pickedCode("1024 Toán", 3), "102");
  EXPECT_EQ(pickedCode("102", 3), "102");
  // This builds "code text (hours/unit) " with a trailing blank, which is the shape pickedCode
  // reads back.
  EXPECT_EQ(catalogueItemText("KH00000", "Đề tài", "50", "Đề tài"), "KH00000 Đề tài (50/Đề tài) ");

  using qzv::client::CellState;
  // Column 1 always gets (192,220,192), whatever the cell state. Column 2 gets (0,0,128) only when
  // the first state flag is set, and otherwise no colour at all.
  EXPECT_EQ(researchCellColour(2, CellState{true, false}), (Rgb{0, 0, 128}));
  EXPECT_EQ(researchCellColour(1, CellState{true, true}), (Rgb{192, 220, 192}));
  EXPECT_EQ(researchCellColour(1, CellState{}), (Rgb{192, 220, 192}));
  EXPECT_EQ(researchCellColour(2, CellState{}), std::nullopt);
}

TEST(ResearchRules, DragsSayTheirSourceKind) {
  // Each source kind must survive a round trip through the mime data it creates.
  for (DragSource s : {DragSource::Grid, DragSource::CodeBox, DragSource::Tree}) {
    std::unique_ptr<QMimeData> d(makeDragData(s));
    EXPECT_EQ(dragSourceOf(d.get()), s);
  }
  QMimeData text;
  text.setText("KH00000");
  // Mime data holding only plain text, or a null pointer, yields no source rather than a guess.
  EXPECT_EQ(dragSourceOf(&text), std::nullopt);
  EXPECT_EQ(dragSourceOf(nullptr), std::nullopt);
}

}  // namespace
