// Statement builders, grid rules, the printed syllabus's text and the
// checked new-version procedure of the documents tabs.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/app/seams_doubles.h"
#include "client/data/data_error.h"
#include "client/documents/grid_colours.h"
#include "client/documents/new_version.h"
#include "client/documents/statements.h"
#include "client/documents/syllabus_document.h"
#include "qt_print.h"

namespace qzv::client::docs {
namespace {

// Typed values have their single quotes doubled (A'B becomes A''B). Numeric ids are spliced bare.
// The catalogue search always fills four N'' slots, the last one empty.
TEST(DocumentStatements, AreBuiltByteForByte) {
  const std::pair<QString, QString> cases[] = {
      {syllabusVersions(QStringLiteral("INF101")), "Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1"},
      {syllabusVersions(QStringLiteral("A'B")), "Select * From FC_DCCTHP_MaHP('A''B') where Duyet=1"},
      {syllabusRecord(QStringLiteral("INF101"), 31), "Select * From FC_DCCTHP_MaHP('INF101') where ID=31"},
      {syllabusMaterials(31), "Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=31"},
      {syllabusStructure(31), "Select * From HocPhan_DCCT_CauTruc where MaHP_ID=31"},
      {syllabusPlan(31), "Select * From HocPhan_DCCT_KHPP where MaHP_ID=31"},
      {syllabusComponents(31), "Select * From HocPhan_DCCT_BoPhan where MaHP_ID=31"},
      {syllabusTextbooks(31), "Select * From HocPhan_DCCT_TaiLieu where LoaiTL=1 and MaHP_ID=31"},
      {syllabusReferences(31), "Select * From HocPhan_DCCT_TaiLieu where LoaiTL=2 and MaHP_ID=31"},
      {catalogueSearch({}, {}, {}), "Select * From FC_TV_TraCuu(N'',N'',N'',N'') "},
      {catalogueSearch(QStringLiteral("Toán"), QStringLiteral("O'Neil"), QStringLiteral("TV1")),
       "Select * From FC_TV_TraCuu(N'Toán',N'O''Neil',N'TV1',N'') "},
      {catalogueCopies(QStringLiteral("DS000001")), "Select * From FC_TV_TaiLieuCuon('DS000001')"},
      {loans(false, QStringLiteral("21001234"), 0), "Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)"},
      {loans(true, QStringLiteral("21001234"), 0), "Select * From FC_TV_MuonTra_Ngay('21001234',0)"},
      {loans(true, QStringLiteral("21001234"), 1),
       "Select * From FC_TV_MuonTra_Ngay('21001234',0) where NgayGioTra is null"},
      {loans(true, QStringLiteral("21001234"), 2), "Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)"},
      {loans(true, QStringLiteral("21001234"), -1), "Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)"},
  };
  // loans gives the fixed form ending in 1 when the student flag is false, or when the filter is
  // outside 0 and 1 (2 and -1 here). Filter 0 asks for the student's own loans, and 1 adds
  // "NgayGioTra is null".
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// The accepted code is the shown code followed by the suffix, compared exactly. Lower case,
// surrounding spaces, swapped order or a missing part all fail, and an empty shown code accepts
// nothing here.
TEST(DocumentStatements, TheTerminalCodeIsTheShownCodeAndTheSuffix) {
  EXPECT_TRUE(terminalCodeAccepted(QStringLiteral("A1BJQX"), QStringLiteral("A1B")));
  for (const char* typed : {"A1B", "JQX", "B1AJQX", "a1bJQX", "A1BJQX ", " A1BJQX", ""})
    EXPECT_FALSE(terminalCodeAccepted(QString::fromLatin1(typed), QStringLiteral("A1B"))) << typed;
  EXPECT_FALSE(terminalCodeAccepted(QStringLiteral("JQX"), QString()));
}

// CellState is {selected, focused}. Titles of kind 1 stay money green unless merely selected, and
// selected-and-focused keeps the colour. Copies lose it on any selection.
TEST(DocumentGrids, FollowTheirRules) {
  const CellState none, selected{true, false}, focused{true, true};
  EXPECT_EQ(titlesColour(1, none), kMoneyGreen);
  EXPECT_EQ(titlesColour(1, focused), kMoneyGreen);
  EXPECT_EQ(titlesColour(1, selected), std::nullopt);
  EXPECT_EQ(titlesColour(2, none), std::nullopt);
  EXPECT_EQ(copiesColour(1, none), kMoneyGreen);
  EXPECT_EQ(copiesColour(1, focused), std::nullopt);
  // Courses are lime when both values are 2 and money green for 0 with 1. They show nothing for 0
  // with 2 or when selected.
  EXPECT_EQ(coursesColour(2, 2, none), kLime);
  EXPECT_EQ(coursesColour(0, 1, none), kMoneyGreen);
  EXPECT_EQ(coursesColour(0, 2, none), std::nullopt);
  EXPECT_EQ(coursesColour(2, 1, selected), std::nullopt);
  // Kind 1 material text is red and bold, and kind 2 is plain black.
  EXPECT_EQ(materialsText(1), (CellText{kRed, true}));
  EXPECT_EQ(materialsText(2), (CellText{kBlack, false}));
}

// Exactly four non-negative numeric parts are required. Leading zeros are dropped (03 becomes 3)
// and V is prefixed. Any other form gives an empty string.
TEST(VersionText, IsVAndTheFourNumbers) {
  EXPECT_EQ(GetAppVersion(QStringLiteral("1.0.1.5")), QStringLiteral("V1.0.1.5"));
  EXPECT_EQ(GetAppVersion(QStringLiteral("12.03.0.100")), QStringLiteral("V12.3.0.100"));
  for (const char* none : {"", "1.0.1", "1.0.1.5.6", "1.x.1.5", "-1.0.0.0"})
    EXPECT_EQ(GetAppVersion(QString::fromLatin1(none)), QString()) << none;
}

// Each expected part must be found after the end of the previous match, so a reordered section
// fails even when all its text is present.
TEST(SyllabusDocument, HoldsEverySectionInOrderWithTheTotals) {
  SyllabusReport r;
  r.dcct = {{"TenHP", "Tin học <đại cương>"}, {"MaHP", "INF101"}, {"NgayBienSoan", "01/06/2023"},
            {"NguoiBienSoan", "Lê Văn Bình"}, {"NhiemVuSV", "Dự lớp\nLàm bài"}};
  // thiTyLe is the exam weight. The coursework weight is printed as 100 minus it, so 62.5 gives
  // 37.5.
  r.thiTyLe = 62.5;
  r.components = {{"1", "Chuyên cần", "Quan sát", "CĐR1", "Thái độ", "20 %"}};
  r.componentTotal = 90;  // printed as it is, even when not 100
  r.textbooks = {{"1", "Nguyễn An", "Giáo trình A", "NXB Giáo dục"}};
  // Field text is HTML-escaped (< becomes &lt;), and newlines inside a field become <br/>.
  const QString h = syllabusHtml(r);
  const QStringList order = {"ĐỀ CƯƠNG HỌC PHẦN", "TÊN HỌC PHẦN: Tin học &lt;đại cương&gt;", "Mã học phần: INF101",
                             "1. Thông tin chung", "2. Mô tả tóm tắt", "3. Mục tiêu và chuẩn đầu ra",
                             "3.1. Mục tiêu học phần", "3.2. Chuẩn đầu ra học phần", "4. Cấu trúc học phần",
                             "5. Kế hoạch và phương pháp dạy học", "6. Tài liệu học tập", "6.1. Giáo trình học phần",
                             "[1], Nguyễn An, Giáo trình A, NXB Giáo dục.", "6.2. Danh mục tài liệu tham khảo",
                             "7. Nhiệm vụ của sinh viên:", "Dự lớp<br/>Làm bài",
                             "8.1. Trọng số điểm bộ phận: 37.5%; Trọng số thi kết thúc học phần: 62.5%.",
                             "8.2.  Thành phần, mục đích và tỷ lệ điểm bộ phận", "20 %",
                             "Tổng tỷ lệ thành phần của điểm bộ phận", "90%", "8.3. Thi kết thúc học phần",
                             "62.5%", "Ngày 01/06/2023", "Trưởng khoa", "Trưởng Bộ môn", "Người biên soạn",
                             "Lê Văn Bình"};
  qsizetype at = 0;
  for (const QString& part : order) {
    const qsizetype found = h.indexOf(part, at);
    EXPECT_GE(found, 0) << part.toStdString();
    // A missed part leaves the cursor where it was, so the later parts are still searched from the
    // last match.
    if (found >= 0) at = found + part.size();
  }
  // Every table carries its header row for the page layout to repeat.
  EXPECT_EQ(h.count(QStringLiteral("<thead>")), 4);
  // percentText renders the number alone, without a percent sign.
  EXPECT_EQ(percentText(100 - 60), QStringLiteral("40"));
}

// Each procedure gets a temporary folder and three doubles. download counts calls and writes
// `served` as a new file. start records the path and reports success. markReload counts calls.
struct NewVersionTest : ::testing::Test {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  QStringList started;
  int downloads = 0, marks = 0;
  QByteArray served = "#!/bin/sh\necho phien ban moi\n";

  // The hash is lower-case hex SHA-256. One test upper-cases it to show that case does not matter
  // when comparing.
  static QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
  }
  QString path() const { return QDir(dir.path()).filePath(kNewVersionFile); }
  NewVersion procedure(const QString& expected) {
    NewVersion nv;
    nv.folder = dir.path();
    nv.expectedSha256 = expected;
    nv.url = QUrl(QStringLiteral("https://www.example.edu.vn/phanmem/VLMRQZV.exe"));
    nv.download = [this](const QUrl&, const QString& to) {
      ++downloads;
      QFile f(to);
      // Opening with NewOnly fails when the file exists. The passing stale-copy test therefore
      // shows that the procedure removes a non-matching file before downloading.
      if (!f.open(QIODevice::NewOnly)) throw DataError(QStringLiteral("exists"));
      f.write(served);
    };
    nv.start = [this](const QString& p) {
      started << p;
      return true;
    };
    nv.markReload = [this] { ++marks; };
    return nv;
  }
};

// On a hash mismatch there is one download, the file is deleted, nothing is started or marked, and
// kHashMismatch is the only message.
TEST_F(NewVersionTest, ADownloadWhoseHashDoesNotMatchIsRemovedAndNotStarted) {
  EXPECT_FALSE(procedure(sha("something else")).run(dialogs));
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(marks, 0);
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_EQ(dialogs.messages(), QStringList{kHashMismatch});
}

TEST_F(NewVersionTest, AMatchingDownloadIsMarkedAndStarted) {
  // An upper-case expected hash still matches. A match marks the reload once and starts the file
  // at the fixed path in the folder.
  EXPECT_TRUE(procedure(sha(served).toUpper()).run(dialogs));
  EXPECT_EQ(started, QStringList{path()});
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The stale file does not match, so it is replaced by a fresh download. The second run finds a
// matching file and starts it directly, giving two starts for one download.
TEST_F(NewVersionTest, AnExistingFileIsStartedOnlyWhenItMatches) {
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stale");
  }
  // The stale copy is replaced by a fresh download, which is checked.
  EXPECT_TRUE(procedure(sha(served)).run(dialogs));
  EXPECT_EQ(downloads, 1);
  // Now present and matching: started without a download.
  EXPECT_TRUE(procedure(sha(served)).run(dialogs));
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(started.size(), 2);
}

// An empty announced hash stops before any download. A throwing download shows the DataError text
// with the closing line appended, and nothing is started.
TEST_F(NewVersionTest, NothingIsFetchedWithoutAnAnnouncedHashAndFailuresAreShown) {
  EXPECT_FALSE(procedure(QString()).run(dialogs));
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(dialogs.messages(), QStringList{kNoAnnouncedHash});
  dialogs.clear();
  NewVersion failing = procedure(sha(served));
  failing.download = [](const QUrl&, const QString&) { throw DataError(QStringLiteral("Host not found")); };
  EXPECT_FALSE(failing.run(dialogs));
  EXPECT_EQ(dialogs.messages(), QStringList{"Host not found\nChương trình sẽ đóng lại."});
  EXPECT_TRUE(started.isEmpty());
  // Every failure tells the student the client is about to close.
  for (const QString& m : {kNoAnnouncedHash, kHashMismatch}) EXPECT_TRUE(m.endsWith("\nChương trình sẽ đóng lại."));
}

}  // namespace
}  // namespace qzv::client::docs
