/*
 * Turns a student's profile record into a multi-page A4 form that can be printed, previewed or
 * saved as PDF. profileRecord builds the record from the dataset's current row and makes sure
 * every column the form prints has at least an empty string; putOnScreen then lays typed values
 * over it. paintProfile puts any paged device on A4 and runs a Form over it. Form draws a cover
 * page, part one with the photo and single-character boxes, part two with the family, and a
 * closing page, breaking pages between wrapped lines. saveProfilePdf and previewProfile are the
 * two outputs that reuse that painting.
 */
#include "client/profile/gui/profile_report.h"

#include <functional>

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>
#include <QToolBar>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"

namespace qzv::client {

namespace {

// Columns the form prints as text.
const char* const kTextColumns[] = {
    "HoTen",       "NgaySinh",    "HKTT",       "DiaChi",     "Tel",          "Phai",          "TenDanToc",
    "TenTonGiao",  "DoiTuong",    "SoBaoDanh",  "NganhHoc",   "DiemTSTC",     "DiemTS1",       "DiemTS2",
    "DiemTS3",     "DiemTS4",     "LyDoTTCD",   "XL12HocTap", "XL12HanhKiem", "XL12TotNghiep", "NgayVaoDoan",
    "NgayVaoDang", "MaSV",        "XL12KTKL",   "QTHTPT",     "HoTenCha",     "ChaQuocTich",   "ChaDanToc",
    "ChaTonGiao",  "ChaHKTT",     "ChaTruoc75", "ChaSau75",   "HoTenMe",      "MeQuocTich",    "MeDanToc",
    "MeTonGiao",   "MeHKTT",      "MeTruoc75",  "MeSau75",    "HoTenVC",      "VCQuocTich",    "VCDanToc",
    "VCTonGiao",   "VCHKTT",      "VCSau75",    "CacCon",     "ACE",          "TPGD",          "DanToc",
    "KhuVuc",      "TruongDuThi", "NamTNPT",    "SoCMND"};

// Answers empty for a column the dataset lacks or a null value. Date-time columns print as
// dd/MM/yyyy, so a date prints like 05/09/2003; any other type prints as its string.
QString cell(RemoteDataset& ds, const QString& name) {
  if (!ds.hasField(name)) return {};
  Field f = ds.FieldByName(name);
  if (f.IsNull()) return {};
  if (f.DataType() == ValueType::DateTime) return f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
  return f.AsString();
}

// Always answers exactly `count` entries, padding short text with empty strings and dropping the
// extra characters of long text: chars("A1", 3) gives "A", "1", "".
QStringList chars(const QString& text, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << (i < text.size() ? QString(text[i]) : QString());
  return out;
}

// One group of single-character boxes: the record's own columns Name1..N,
// or the characters of its source.
QStringList group(const ProfileRecord& r, const QString& name, int count, const QStringList& derived) {
  QStringList out;
  for (int i = 1; i <= count; ++i) {
    const QString key = name + QString::number(i);
    // A record column such as "NgaySinh3" wins over the derived character, keeping only its first
    // character. Otherwise the (i-1)th derived entry is used, which is empty if the list is
    // shorter than `count`.
    out << (r.values.contains(key) ? r.values.value(key).left(1) : derived.value(i - 1));
  }
  return out;
}

// Paints the whole profile in one pass. y_ is the vertical cursor that every helper reads and
// advances, and header_, while set, is replayed at the top of each new page. Construct it, then
// call paint once, because paint ends the painter.
class Form {
 public:
  Form(QPagedPaintDevice& device, const ProfileRecord& r) : dev_(device), p_(&device), r_(r) {
    // mm_ is device pixels per millimetre, taken from the device's logical dpi: at 300 dpi that is
    // 300 / 25.4 ≈ 11.8 pixels per mm. mm() scales every size by it.
    mm_ = device.logicalDpiX() / 25.4;
    const double w = device.width(), h = device.height();
    area_ = QRectF(0, 0, w, h);
    normal_ = QFont(QStringLiteral("DejaVu Serif"));
    normal_.setPointSizeF(11);
    bold_ = normal_;
    bold_.setBold(true);
    title_ = bold_;
    title_.setPointSizeF(16);
    small_ = normal_;
    small_.setPointSizeF(9);
    italic_ = normal_;
    italic_.setItalic(true);
    // If the path is empty or fails to load, photo_ stays null and partOneHeader draws only the
    // empty frame.
    photo_.load(r.photoPath);
  }

  // The cover is page 1 and is drawn without newPage. Each later part opens with newPage, so with
  // no overflow the answer is 4: cover, part one, part two, closing. Overflow pages raise that
  // count.
  int paint() {
    cover();
    partOne();
    partTwo();
    closing();
    p_.end();
    return page_;
  }

 private:
  QString v(const char* name) const { return r_.value(QString::fromLatin1(name)); }
  double mm(double n) const { return n * mm_; }

  // Pages from 2 on get their number centred in the bottom 5 mm. The cursor then goes back to the
  // top, and header_ is replayed, so a break inside part one repeats the photo and title block.
  void newPage() {
    dev_.newPage();
    ++page_;
    y_ = area_.top();
    if (page_ >= 2) {
      p_.setFont(small_);
      p_.drawText(QRectF(area_.left(), area_.bottom() - mm(5), area_.width(), mm(5)), Qt::AlignCenter,
                  QString::number(page_));
    }
    if (header_) header_();
  }

  // Text wrapped in [x, x + width) from the cursor, breaking pages between
  // lines: long texts push what follows.
  void para(const QString& text, const QFont& font, double x, double width, Qt::Alignment align = Qt::AlignLeft) {
    QString lines = text;
    // Newlines become line separators, so the layout forces a line break there inside one
    // paragraph.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font, &dev_);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Lines are first stacked at positions relative to 0 only to get their breaks and heights; the
    // drawing loop below places them at the cursor.
    double top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, top));
      top += line.height();
    }
    layout.endLayout();
    // The bottom limit sits 7 mm above the area's bottom, which keeps text clear of the 5 mm
    // page-number strip.
    const double bottom = area_.bottom() - mm(7);
    for (int i = 0; i < layout.lineCount(); ++i) {
      QTextLine line = layout.lineAt(i);
      // A line that would cross the limit starts a new page before it is drawn. Subtracting
      // line.y() puts each line's top at y_ wherever the layout had placed it.
      if (y_ + line.height() > bottom) newPage();
      line.draw(&p_, QPointF(x, y_ - line.y()));
      y_ += line.height();
    }
  }

  // Framed single-character boxes (4 x 5 mm) from (x, y); answers the right edge.
  double boxes(double x, double y, const QStringList& cs) {
    // The boxes take the normal font and the current pen. They are drawn at the y passed in and do
    // not move the cursor.
    p_.setFont(normal_);
    for (const QString& c : cs) {
      QRectF box(x, y, mm(4), mm(5));
      p_.drawRect(box);
      p_.drawText(box, Qt::AlignCenter, c);
      x += mm(4);
    }
    return x;
  }

  // "label" + value in one column, then its boxes on the same line's end.
  void item(double x, double width, const QString& label, const QString& value, const QStringList& cs = {}) {
    // The text wraps inside the column minus the boxes and a 1 mm gap. For example, 6 boxes take 6
    // × 4 + 1 = 25 mm.
    const double boxWidth = cs.isEmpty() ? 0 : mm(4) * cs.size() + mm(1);
    const double top = y_;
    para(label + value, normal_, x, width - boxWidth);
    if (!cs.isEmpty()) {
      // The boxes are aligned to the column's right end, level with the item's first text line.
      boxes(x + width - boxWidth + mm(1), top, cs);
      // The item takes at least 5.5 mm, so the 5 mm boxes never overlap the next item even when
      // the text fits on one short line.
      y_ = std::max(y_, top + mm(5.5));
    }
    y_ += mm(0.8);
  }

  void cover() {
    p_.setPen(QPen(Qt::black, mm(0.3)));
    // Two frames are drawn, 2 mm and 3.2 mm inside the area. They are then followed by a cosmetic
    // zero-width pen for everything drawn later.
    const QRectF outer = area_.adjusted(mm(2), mm(2), -mm(2), -mm(2));
    p_.drawRect(outer);
    p_.drawRect(outer.adjusted(mm(1.2), mm(1.2), -mm(1.2), -mm(1.2)));
    p_.setPen(QPen(Qt::black, 0));
    const double in = mm(8), x = area_.left() + in, w = area_.width() - 2 * in;
    y_ = area_.top() + mm(10);
    const double top = y_;
    para(QStringLiteral("BỘ GIÁO DỤC VÀ ĐÀO TẠO"), bold_, x, w / 2 - mm(5));
    // The ministry heading on the left and the national motto on the right start at the same top.
    y_ = top;
    para(QStringLiteral("CỘNG HOÀ XÃ HỘI CHỦ NGHĨA VIỆT NAM"), bold_, x + w / 2, w / 2, Qt::AlignCenter);
    para(QStringLiteral("Độc lập - Tự do - Hạnh phúc"), bold_, x + w / 2, w / 2, Qt::AlignCenter);
    // The title and the labels sit at fixed distances from the top, not after the headings, so the
    // cover's layout does not depend on how the headings wrap.
    y_ = area_.top() + mm(80);
    para(QStringLiteral("LÝ LỊCH HỌC SINH, SINH VIÊN"), title_, x, w, Qt::AlignCenter);
    y_ += mm(2);
    para(QStringLiteral("(Dùng cho HS, SV trúng tuyển vào các trường Đại học, Cao đẳng, TCCN)"), italic_, x, w,
         Qt::AlignCenter);
    y_ += mm(25);
    const double lx = x + mm(15), lw = w - mm(30);
    for (auto [label, col] :
         {std::pair{"HỌ VÀ TÊN: ", "HoTen"}, std::pair{"Ngày, tháng, năm sinh: ", "NgaySinh"},
          std::pair{"Hộ khẩu thường trú: ", "HKTT"}, std::pair{"Khi cần báo tin cho ai? ở đâu? ", "DiaChi"}}) {
      // Only the name line is bold; every other label and its value use the normal font.
      para(QString::fromUtf8(label) + v(col), std::string_view(col) == "HoTen" ? bold_ : normal_, lx, lw);
      y_ += mm(4);
    }
    y_ = area_.bottom() - mm(40);
    para(QStringLiteral("Điện thoại liên hệ: ") + v("Tel"), normal_, lx, lw);
  }

  void partOneHeader() {
    const double x = area_.left(), w = area_.width();
    // The photo frame is 31 × 40 mm at the left edge. The headings are centred in the space that
    // starts 35 mm to its right.
    const QRectF photoBox(x, y_, mm(31), mm(40));
    p_.drawRect(photoBox);
    if (!photo_.isNull()) p_.drawImage(photoBox.adjusted(1, 1, -1, -1), photo_);
    const double tx = x + mm(35), tw = w - mm(35);
    const double top = y_;
    para(QStringLiteral("CỘNG HOÀ XÃ HỘI CHỦ NGHĨA VIỆT NAM"), bold_, tx, tw, Qt::AlignCenter);
    para(QStringLiteral("Độc lập - Tự do - Hạnh phúc"), bold_, tx, tw, Qt::AlignCenter);
    para(QStringLiteral("______________________"), normal_, tx, tw, Qt::AlignCenter);
    y_ += mm(3);
    para(QStringLiteral("SƠ YẾU LÝ LỊCH  HỌC SINH, SINH VIÊN"), title_, tx, tw, Qt::AlignCenter);
    y_ += mm(2);
    para(QStringLiteral("I. PHẦN BẢN THÂN HỌC SINH, SINH VIÊN"), bold_, tx, tw, Qt::AlignCenter);
    // The cursor ends at least 42 mm below the block's top, so the items always start below the
    // photo frame.
    y_ = std::max(y_, top + mm(42));
  }

  void partOne() {
    // header_ is set before newPage, so the photo block opens page 2 and every page part one
    // spills onto.
    header_ = [this] { partOneHeader(); };
    newPage();
    // The form has two columns, each half the width minus 3 mm, with a 6 mm gutter between them.
    // The left column is written first, then the cursor goes back to `top` for the right column.
    const double x = area_.left(), w = area_.width(), half = w / 2 - mm(3), rx = x + w / 2 + mm(3);
    const QString ngaySinh = v("NgaySinh");
    const double top = y_;
    item(x, half, QStringLiteral("- Họ và tên: "), v("HoTen"));
    // The six boxes take day, month and the year's last two digits from dd/MM/yyyy: "05/09/2003"
    // gives 0, 5, 0, 9, 0, 3.
    item(x, half, QStringLiteral("- Ngày tháng và năm sinh (ghi 2 số cuối): "), ngaySinh,
         group(r_, QStringLiteral("NgaySinh"), 6,
               {ngaySinh.mid(0, 1), ngaySinh.mid(1, 1), ngaySinh.mid(3, 1), ngaySinh.mid(4, 1), ngaySinh.mid(8, 1),
                ngaySinh.mid(9, 1)}));
    // The box reads 1 for "Kinh", 0 for any other non-empty name, and stays empty when no
    // ethnicity is known.
    const QString danToc1 = v("TenDanToc").isEmpty()                   ? QString()
                            : v("TenDanToc") == QStringLiteral("Kinh") ? QStringLiteral("1")
                                                                       : QStringLiteral("0");
    item(x, half, QStringLiteral("- Dân tộc (DT Kinh ghi 1, DT khác ghi 0)"), v("TenDanToc"),
         group(r_, QStringLiteral("DanToc"), 1, {danToc1}));
    item(x, half, QStringLiteral("- Tôn giáo: "), v("TenTonGiao"));
    item(x, half, QStringLiteral("- Thành phần xuất thân (công nhân viên chức\nghi 1, Nông dân ghi 2, Khác ghi 3)"), {},
         {v("TPGD").left(1)});
    item(x, half, QStringLiteral("- Đối tượng dự thi: "), v("DoiTuong"),
         group(r_, QStringLiteral("DoiTuong"), 2, chars(v("DoiTuong"), 2)));
    item(x, half, QStringLiteral("- Ký hiệu trường: "), {},
         group(r_, QStringLiteral("TruongDuThi"), 3, chars(v("TruongDuThi"), 3)));
    item(x, half, QStringLiteral("- Số báo danh: "), v("SoBaoDanh"));
    const double leftEnd = y_;
    y_ = top;
    item(rx, half, QStringLiteral("- Nam, Nữ (nam ghi 0, nữ ghi 1)"), {}, {v("Phai").left(1)});
    item(rx, half, QStringLiteral("- Hộ khẩu thường trú: "), v("HKTT"));
    item(rx, half, QStringLiteral("- Thuộc khu vực tuyển sinh nào? "), {},
         group(r_, QStringLiteral("KhuVuc"), 2, chars(v("KhuVuc"), 2)));
    item(rx, half, QStringLiteral("- Ngành học: "), v("NganhHoc"));
    item(rx, half, QStringLiteral("- Điểm thi tuyển sinh: Tổng điểm: "), v("DiemTSTC"));
    item(rx, half,
         QStringLiteral("(Môn 1: ") + v("DiemTS1") + QStringLiteral(" Môn 2: ") + v("DiemTS2") +
             QStringLiteral("  Môn 3: ") + v("DiemTS3") + QStringLiteral(" )"),
         {});
    item(rx, half, QStringLiteral("- Điểm thưởng (nếu có): "), v("DiemTS4"));
    item(rx, half, QStringLiteral("- Lý do để được tuyển thẳng và được thưởng điểm:"), v("LyDoTTCD"));
    // Printing continues 2 mm below whichever column ended lower.
    y_ = std::max(y_, leftEnd) + mm(2);

    const double top2 = y_;
    item(x, half, QStringLiteral("- Kết quả học lớp cuối cấp ở THPT, THBT, THN, TCCN "), {});
    item(x, half, QStringLiteral("* Xếp loại về học tập: "), v("XL12HocTap"));
    item(x, half, QStringLiteral("* Xếp loại về hạnh kiểm: "), v("XL12HanhKiem"));
    item(x, half, QStringLiteral("* Xếp loại tốt nghiệp: "), v("XL12TotNghiep"));
    item(x, half, QStringLiteral("- Ngày vào Đoàn TNCSHCM: "), v("NgayVaoDoan"));
    item(x, half, QStringLiteral("- Ngày vào Đảng CSVN: "), v("NgayVaoDang"));
    const double leftEnd2 = y_;
    y_ = top2;
    item(rx, half, QStringLiteral("- Năm tốt nghiệp \n(ghi 2 số cuối của năm) "), {},
         group(r_, QStringLiteral("NamTNPT"), 4, chars(v("NamTNPT"), 4)));
    // The identity-card and student-code labels take their own line, and their 12 and 8 boxes go
    // on the line under them, each row taking 6.5 mm.
    para(QStringLiteral("- Số chứng minh  nhân dân"), normal_, rx, half);
    boxes(rx, y_, group(r_, QStringLiteral("SoCMND"), 12, chars(v("SoCMND"), 12)));
    y_ += mm(6.5);
    para(QStringLiteral("-Mã số sinh viên: ") + v("MaSV"), normal_, rx, half);
    boxes(rx, y_, group(r_, QStringLiteral("MaSV"), 8, chars(v("MaSV"), 8)));
    y_ += mm(6.5);
    y_ = std::max(y_, leftEnd2) + mm(2);
    item(x, w, QStringLiteral("- Khen thưởng, kỷ luật: "), v("XL12KTKL"));
    item(
        x, w,
        QStringLiteral("-Tóm tắt quá trình học tập, công tác và lao động (ghi rõ thời gian, nơi học tập, công tác, lao "
                       "động hoặc đơn vị phục vụ, chức vụ, danh hiệu nghề nghiệp, bậc lương)."),
        QStringLiteral("\n") + v("QTHTPT"));
  }

  // Prints one family member. The name comes from a "HoTen" + prefix column, while the other
  // columns are the prefix plus a suffix, so "Me" reads MeQuocTich, MeDanToc and the like. Name
  // with nationality, and ethnicity with religion, are half-width pairs; each pair continues below
  // whichever half ran lower.
  void person(const QString& heading, const QString& prefix, bool spouse) {
    const double x = area_.left(), w = area_.width(), half = w / 2;
    auto col = [&](const char* suffix) { return r_.value(prefix + QString::fromLatin1(suffix)); };
    para(heading, bold_, x, w);
    const QString name = prefix == QStringLiteral("Cha")  ? v("HoTenCha")
                         : prefix == QStringLiteral("Me") ? v("HoTenMe")
                                                          : v("HoTenVC");
    double top = y_;
    para(QStringLiteral("- Họ và tên: ") + name, normal_, x, half);
    double end = y_;
    y_ = top;
    para(QStringLiteral("Quốc tịch: ") + col("QuocTich"), normal_, x + half, half);
    y_ = std::max(y_, end);
    top = y_;
    para(QStringLiteral("- Dân tộc: ") + col("DanToc"), normal_, x, half);
    end = y_;
    y_ = top;
    para(QStringLiteral("Tôn giáo: ") + col("TonGiao"), normal_, x + half, half);
    y_ = std::max(y_, end);
    para(QStringLiteral("- Hộ khẩu thường trú: ") + col("HKTT"), normal_, x, w);
    para(QStringLiteral("- Hoạt động kinh tế, chính trị, xã hội (làm gì, ở đâu?): "), normal_, x, w);
    // The spouse gets only the Sau75 text with no period labels. Parents get both periods, each
    // with its label.
    if (spouse) {
      para(col("Sau75"), normal_, x + mm(5), w - mm(5));
    } else {
      para(QStringLiteral("Trước 30-4-1975:") + col("Truoc75"), normal_, x + mm(5), w - mm(5));
      para(QStringLiteral("Từ 30-4-1975 đến nay:") + col("Sau75"), normal_, x + mm(5), w - mm(5));
    }
    y_ += mm(3);
  }

  void partTwo() {
    // header_ is cleared, so part two, the closing and their overflow pages get only the page
    // number.
    header_ = nullptr;
    newPage();
    para(QStringLiteral("II. THÀNH PHẦN GIA ĐÌNH"), title_, area_.left(), area_.width());
    y_ += mm(3);
    person(QStringLiteral("1. Cha:"), QStringLiteral("Cha"), false);
    person(QStringLiteral("2. Mẹ:"), QStringLiteral("Me"), false);
    person(QStringLiteral("3. Vợ hoặc chồng:"), QStringLiteral("VC"), true);
  }

  void closing() {
    newPage();
    const double x = area_.left(), w = area_.width(), half = w / 2;
    para(QStringLiteral("4. Các con (nếu có):") + v("CacCon"), normal_, x, w);
    y_ += mm(2);
    para(QStringLiteral("5. Họ và tên, nghề nghiệp, nơi ở của anh chị em ruột:") + v("ACE"), normal_, x, w);
    y_ += mm(4);
    para(QStringLiteral(
             "Kèm theo bản chính và bản sao giấy khai sinh, bằng tốt nghiệp THPT, THBT, THN,  TCCN (nếu Sở GD-ĐT chưa "
             "kịp cấp bằng thì phải nộp giấy chứng nhận tốt nghiệp tạm thời, sau đó nộp bản chính để kiểm tra đối "
             "chiếu): phiếu báo điểm thi ĐH, CĐ, TCCN giấy chứng nhận thi và kết quả đạt được trong kỳ thi học sinh "
             "giỏi lớp cuối cấp, kể cả thi quốc tế, đối tượng ưu tiên (nếu có), quyết định của cơ quan, đơn vị cử đi "
             "học (nếu là công nhân viên Nhà nước hoặc cán bộ chiến sĩ lực lượng vũ trang)."),
         italic_, x, w);
    y_ += mm(3);
    para(QStringLiteral("Tôi xin cam đoan những lời khai trên là đúng sự thật. Nếu có gì sai tôi xin chịu trách nhiệm "
                        "xử lý theo Quy chế hiện hành của Bộ Giáo dục và Đào tạo."),
         normal_, x, w);
    y_ += mm(6);
    const double top = y_;
    para(QStringLiteral("Cam đoan của gia đình"), bold_, x, half, Qt::AlignCenter);
    para(QStringLiteral("về lời khai của sinh viên"), bold_, x, half, Qt::AlignCenter);
    y_ = top;
    para(QStringLiteral("Ngày ....... tháng ....... năm ........"), italic_, x + half, half, Qt::AlignCenter);
    para(QStringLiteral("Sinh viên ký tên"), bold_, x + half, half, Qt::AlignCenter);
    y_ += mm(35);
    para(QStringLiteral("Xác nhận của Chính quyền Xã, Phường nơi sinh viên cư trú"), bold_, x, w, Qt::AlignCenter);
    para(QStringLiteral("(Đề nghị Chính quyền địa phương xác nhận theo nội dung: Hộ khẩu thường trú, việc thực hiện "
                        "nghĩa vụ công dân và chấp hành pháp luật của  học sinh, sinh viên tại địa phương)."),
         italic_, x, w, Qt::AlignCenter);
    y_ += mm(3);
    para(QStringLiteral("Ngày ....... tháng ....... năm ......."), italic_, x + half, half, Qt::AlignCenter);
    para(QStringLiteral("(Ghi rõ họ, tên, chức vụ, ký và đóng dấu)"), italic_, x + half, half, Qt::AlignCenter);
  }

  QPagedPaintDevice& dev_;
  QPainter p_;
  // A reference, so the record must outlive the Form; paintProfile keeps that by painting within
  // one call.
  const ProfileRecord& r_;
  double mm_ = 1;
  QRectF area_;
  double y_ = 0;
  // This starts at 1 because the cover is already the first page before any newPage.
  int page_ = 1;
  std::function<void()> header_;
  QFont normal_, bold_, title_, small_, italic_;
  QImage photo_;
};

// Every output is set to A4 portrait with 10 mm margins before painting, so preview, printer and
// PDF share one layout.
void a4(QPagedPaintDevice& device) {
  device.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

}  // namespace

ProfileRecord profileRecord(RemoteDataset& TLLSV, const QString& tenDanToc, const QString& tenTonGiao) {
  ProfileRecord r;
  // Columns are copied only when the dataset is open and has a row. Each column of the current row
  // goes through cell, so dates are already formatted.
  if (TLLSV.Active() && !TLLSV.IsEmpty())
    for (const Column& c : TLLSV.columns())
      r.values.insert(QString::fromStdString(c.name), cell(TLLSV, QString::fromStdString(c.name)));
  // Every column the form prints exists afterwards, empty if the dataset lacked it or had no row.
  for (const char* n : kTextColumns) {
    const QString name = QString::fromLatin1(n);
    if (!r.values.contains(name)) r.values.insert(name, QString());
  }
  // The ethnicity and religion names passed in are used only when the row gave none.
  if (r.values.value(QStringLiteral("TenDanToc")).isEmpty()) r.values.insert(QStringLiteral("TenDanToc"), tenDanToc);
  if (r.values.value(QStringLiteral("TenTonGiao")).isEmpty()) r.values.insert(QStringLiteral("TenTonGiao"), tenTonGiao);
  return r;
}

void putOnScreen(ProfileRecord& record, const QHash<QString, QString>& onScreen) {
  // Values on screen replace the record's values. Removing key1 to key12 makes group derive the
  // boxes from the on-screen text: setting SoCMND drops SoCMND1 through SoCMND12.
  for (auto it = onScreen.begin(); it != onScreen.end(); ++it) {
    record.values.insert(it.key(), it.value());
    // The record's own boxes were cut from the saved text.
    for (int i = 1; i <= 12; ++i) record.values.remove(it.key() + QString::number(i));
  }
}

// Answers the number of pages painted.
int paintProfile(QPagedPaintDevice& device, const ProfileRecord& record) {
  a4(device);
  return Form(device, record).paint();
}

bool saveProfilePdf(const ProfileRecord& record, const QString& path) {
  QPdfWriter pdf(path);
  pdf.setResolution(300);
  pdf.setTitle(QStringLiteral("LÝ LỊCH HỌC SINH, SINH VIÊN"));
  paintProfile(pdf, record);
  // Success is judged only by the file at `path` having a non-zero size after painting.
  return QFileInfo(path).size() > 0;
}

void previewProfile(QWidget* parent, const ProfileRecord& record, Dialogs& dialogs) {
  QPrinter printer(QPrinter::HighResolution);
  a4(printer);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setWindowTitle(QStringLiteral("LÝ LỊCH SINH VIÊN"));
  // The preview calls this each time it needs pages. Capturing the record by reference holds
  // because exec below blocks until the dialog closes.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&record](QPrinter* p) { paintProfile(*p, record); });
  // Saving as PDF from the preview.
  if (auto* bar = preview.findChild<QToolBar*>()) {
    QAction* save = bar->addAction(QStringLiteral("Lưu PDF"));
    save->setObjectName(QStringLiteral("SavePdf"));
    QObject::connect(save, &QAction::triggered, &preview, [&] {
      auto path =
          dialogs.saveFile(QStringLiteral("Lưu PDF"), QStringLiteral("PDF file (*.pdf)"),
                           QStringLiteral("LLSV_") + record.value(QStringLiteral("MaSV")) + QStringLiteral(".pdf"));
      // A cancelled file dialog does nothing. A write that leaves no file content shows a message
      // with the path.
      if (path && !saveProfilePdf(record, *path)) dialogs.message(QStringLiteral("Không lưu được file ") + *path);
    });
  }
  preview.exec();
}

}  // namespace qzv::client
