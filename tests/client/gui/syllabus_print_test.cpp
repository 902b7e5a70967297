// The printed syllabus rendered to PDF: a structure long enough to run over
// several pages repeats its table header on the next page, every page has
// its number, and the pages turn into pictures (kept in the temporary
// folder's qzv-syllabus-print for a look).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "client/documents/gui/syllabus_report.h"
#include "gui_app.h"

namespace qzv::client::testing {
namespace {

struct SyllabusPrintTest : ::testing::Test, WithGuiApp {};

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(SyllabusPrintTest, RunsOverPagesWithRepeatedHeadersAndPageNumbers) {
  // Both poppler tools are needed because the PDF is checked only through what they produce: its
  // text and its page pictures.
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
               QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
      << "poppler-utils are not installed (scripts/setup installs them)";
  docs::SyllabusReport r;
  r.dcct = {{"TenHP", "Cơ sở dữ liệu"}, {"MaHP", "INF205"}, {"NgayBienSoan", "01/06/2023"},
            {"NguoiBienSoan", "Trần Thị Hoa"}, {"ThongTinChung", "Học phần 3 tín chỉ.\nGiảng viên: Trần Thị Hoa"},
            {"TomTatNoiDung", "Mô hình quan hệ, SQL, chuẩn hóa."}, {"MucTieu", "Thiết kế và truy vấn CSDL."},
            {"CDR", "CĐR1, CĐR2"}, {"NhiemVuSV", "Dự lớp đầy đủ."}, {"ThiPhuongPhap", "Thi viết"},
            {"ThiCDR", "CĐR1-2"}, {"ThiMucDich", "Đánh giá cuối kỳ"}};
  r.thiTyLe = 60;
  // Sixty rows of number, title, hours and references make the structure table long enough to run
  // past the first page, which the check for at least three pages relies on.
  for (int i = 1; i <= 60; ++i)
    r.structure << QStringList{QString::number(i), QStringLiteral("Chương %1: nội dung bài học số %1").arg(i),
                               QStringLiteral("3"), QStringLiteral("[1], [2]")};
  r.plan << QStringList{QStringLiteral("1-3"), QStringLiteral("Giới thiệu"), QStringLiteral("Giảng"),
                        QStringLiteral("Bài tập"), QStringLiteral("CĐR1")};
  r.components << QStringList{"1", "Chuyên cần", "Quan sát", "CĐR1", "Thái độ", "20 %"}
               << QStringList{"2", "Giữa kỳ", "Bài viết", "CĐR2", "Kiến thức", "70 %"};
  r.componentTotal = 90;
  r.textbooks << QStringList{"1", "Nguyễn An", "Giáo trình CSDL", "NXB Giáo dục"};

  const QString out = QDir::temp().filePath(QStringLiteral("qzv-syllabus-print"));
  // Clearing the folder first means the pictures counted at the end come only from this run, not
  // from an earlier and longer PDF.
  QDir(out).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(out));
  const QString pdf = QDir(out).filePath(QStringLiteral("syllabus.pdf"));
  ASSERT_TRUE(saveSyllabusPdf(r, pdf));

  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // pdftotext ends each page with a form feed, so splitting on it gives one string per page, and
  // SkipEmptyParts drops the empty piece after the last form feed.
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("ĐỀ CƯƠNG HỌC PHẦN")));
  // Page two continues the structure table under its own header row.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Số tiết"))) << pages[1].left(400).toStdString();
  // The title must not appear on page two, which shows that page is the table running on rather
  // than the document starting again.
  EXPECT_FALSE(pages[1].contains(QStringLiteral("ĐỀ CƯƠNG HỌC PHẦN")));
  for (int i = 0; i < pages.size(); ++i) {
    // Trimming first removes trailing blank lines, so the last line left is the page number, for
    // example "3" on the third page.
    const QStringList lines = pages[i].trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.last().trimmed(), QString::number(i + 1)) << "page " << i + 1;
  }
  const QString last = pages.last();
  // This line is looked for in the whole text because the table may push it onto any page, while
  // the signature block must be on the last page.
  EXPECT_TRUE(text.contains(QStringLiteral("Tổng tỷ lệ thành phần của điểm bộ phận")));
  EXPECT_TRUE(last.contains(QStringLiteral("Người biên soạn")));

  // pdftoppm writes one PNG per page using the "page" prefix, so their count should equal the
  // number of pages pdftotext found.
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                                   QDir(out).filePath(QStringLiteral("page"))});
  const QStringList pngs = QDir(out).entryList({QStringLiteral("page*.png")});
  EXPECT_EQ(pngs.size(), pages.size());
}

}  // namespace
}  // namespace qzv::client::testing
