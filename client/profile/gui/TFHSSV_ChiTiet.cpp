/*
 * Builds and runs the student profile editor window. A table of field definitions decides which
 * control each save parameter gets and where it sits, and controls_ maps each parameter name to
 * its widget, so value and setValue reach any field by name. showSteps reloads the lookup tables,
 * fills the form from the session's TLLSV record, locks it unless SVXN is 0 and snapshots the
 * values in shown_. save and postTyping send the values through profileSave, and typed compares
 * the form with shown_ to decide whether input must be settled before the window closes. A top
 * panel repeats the name, code, photo and buttons, and it is shown and hidden along with the
 * window.
 */
#include "client/profile/gui/TFHSSV_ChiTiet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/app/gui/radio_group.h"
#include "client/app/session.h"
#include "client/app/window_fit.h"
#include "client/data/data_error.h"
#include "client/files/file_transfer.h"
#include "client/profile/gui/profile_report.h"
#include "client/profile/profile_rules.h"

namespace qzv::client {

using namespace profile;

namespace {

// Line is a one-line edit, Rich a multi-line plain-text edit, Lookup a combo box filled from a
// table, and Masked the date edit with the 99/99/9999 mask. Only NgaySinh is Masked.
enum class Kind { Line, Rich, Lookup, Masked };

// Part-1 fields go into the two personal columns, or under them when rich. Part-2 fields are
// placed only through kFamily.
struct FieldDef {
  const char* name;
  Kind kind;
  const char* label;
  int part;  // 1 personal data, 2 family
};

// Parameters 2..66 of the save, in the order the save sends them.
const FieldDef kFields[] = {
    {"HoLot", Kind::Line, "-Họ lót: ", 1},
    {"Ten", Kind::Line, " Tên: ", 1},
    {"NgaySinh", Kind::Masked, "-Ngày tháng và năm sinh (ghi 2 số cuối)", 1},
    {"NoiSinh", Kind::Line, "-Nơi sinh:", 1},
    {"HKTinh", Kind::Lookup, "-Tỉnh: ", 1},
    {"HKHuyen", Kind::Lookup, "  -Huyện: ", 1},
    {"HKTT", Kind::Rich, "-Hộ khẩu thường trú", 1},
    {"DiaChi", Kind::Rich, "-Khi cần báo tin cho ai? ở đâu?", 1},
    {"Tel", Kind::Line, "-Điện thoại liên hệ: ", 1},
    {"QuocTich", Kind::Line, "-Quốc tịch: ", 1},
    {"DanToc", Kind::Lookup, "-Dân tộc: ", 1},
    {"TonGiao", Kind::Lookup, "-Tôn giáo: ", 1},
    {"DoiTuong", Kind::Line, "-Đối tượng dự thi: ", 1},
    {"KhuVuc", Kind::Line, "-Thuộc khu vục ưu tiên nào? ", 1},
    {"TruongDuThi", Kind::Line, "-Ký hiệu trường: ", 1},
    {"NganhDuThi", Kind::Line, "-Ngành học:  ", 1},
    {"SoBaoDanh", Kind::Line, "-Số báo danh: ", 1},
    {"NamTNPT", Kind::Line, "-Năm  tốt nghiệp (THPT,THBT...):   ", 1},
    {"NgayVaoDoan", Kind::Line, "- Ngày vào Đoàn TNCSHCM: ", 1},
    {"NgayVaoDang", Kind::Line, "- Ngày vào Đảng CSVN: ", 1},
    {"DiemTS1", Kind::Line, "(Môn 1: ", 1},
    {"DiemTS2", Kind::Line, "  Môn 2: ", 1},
    {"DiemTS3", Kind::Line, "  Môn 3: ", 1},
    {"DiemTS4", Kind::Line, "-Điểm thưởng (nếu có):", 1},
    {"DiemTSTC", Kind::Line, "-Điểm thi tuyển sinh: Tổng điểm: ", 1},
    {"SoCMND", Kind::Line, "-Số chứng minh nhân dân: ", 1},
    {"NoiCapCMND", Kind::Line, "-Nơi cấp: ", 1},
    {"NgayCapCMND", Kind::Line, "-Ngày cấp CMND: ", 1},
    {"HoTenCha", Kind::Line, "-Họ và tên: ", 2},
    {"HoTenMe", Kind::Line, "-Họ và tên: ", 2},
    {"HoTenVC", Kind::Line, "-Họ và tên: ", 2},
    {"DCTamTru", Kind::Line, "-Địa chỉ tạm trú (nếu có): ", 1},
    {"NguyenQuan", Kind::Line, "-Nguyên quán: ", 1},
    {"TaiKhoan_So", Kind::Line, "-Số tài khoản ngân hàng:", 1},
    {"TaiKhoan_TenNH", Kind::Line, "-Tên ngân hàng: ", 1},
    {"TaiKhoan_ChiNhanh", Kind::Line, "-Tên Chi nhánh ngân hàng (nếu có): ", 1},
    {"BaoHiemYTe", Kind::Line, "-Bảo hiểm y tế: ", 1},
    {"EMail2", Kind::Line, "-Địa chỉ Email2 (nên có): ", 1},
    {"TPGD", Kind::Line, "-Thành phần xuất thân (Công nhân viên chức ghi 1; Nông dân ghi 2; Khác ghi 3)", 1},
    {"Phai", Kind::Line, "-Nam, Nữ (nam ghi 0, nữ ghi 1)", 1},
    {"XL12HocTap", Kind::Line, "     *Xếp loại về học tập: ", 1},
    {"XL12HanhKiem", Kind::Line, "     *Xếp loại về hạnh kiểm: ", 1},
    {"XL12TotNghiep", Kind::Line, "     *Xếp loại  tốt nghiệp: ", 1},
    {"XL12KTKL", Kind::Rich, "-Khen thưởng, kỷ luật: ", 1},
    {"QTHTPT", Kind::Rich,
     "- Tóm tắt quá trình học tập, công tác và lao động (ghi rõ thời gian, nơi học tập, công tác, lao động hoặc đơn vị "
     "phục vụ, chức danh, danh hiệu nghề nghiệp, bậc lương)",
     1},
    {"LyDoTTCD", Kind::Rich, "-Lý do để được tuyển thẳng và thưởng điểm:", 1},
    {"ChaQuocTich", Kind::Line, "  Quốc tịch: ", 2},
    {"ChaDanToc", Kind::Line, "-Dân tộc:    ", 2},
    {"ChaTonGiao", Kind::Line, "  Tôn giáo: ", 2},
    {"ChaHKTT", Kind::Line, "-Hộ khẩu thường trú: ", 2},
    {"ChaTruoc75", Kind::Rich, "  Trước 30-04-1975", 2},
    {"ChaSau75", Kind::Rich, "  Sau 30-04-1975", 2},
    {"MeQuocTich", Kind::Line, "  Quốc tịch: ", 2},
    {"MeDanToc", Kind::Line, "-Dân tộc:    ", 2},
    {"MeTonGiao", Kind::Line, "  Tôn giáo: ", 2},
    {"MeHKTT", Kind::Line, "-Hộ khẩu thường trú: ", 2},
    {"MeTruoc75", Kind::Rich, "  Trước 30-04-1975", 2},
    {"MeSau75", Kind::Rich, "  Sau 30-04-1975", 2},
    {"VCQuocTich", Kind::Line, "  Quốc tịch: ", 2},
    {"VCDanToc", Kind::Line, "-Dân tộc:    ", 2},
    {"VCTonGiao", Kind::Line, "  Tôn giáo: ", 2},
    {"VCHKTT", Kind::Line, "-Hộ khẩu thường trú: ", 2},
    {"VCSau75", Kind::Rich, "-Hoạt động kinh tế, chính trị, xã hội (làm gì, ở đâu?):", 2},
    {"CacCon", Kind::Rich, "4. Con: (nếu có)", 2},
    {"ACE", Kind::Rich, "5. Họ tên, nghề nghiệp, nơi ở của anh chị em ruột:", 2},
};

// Family part: heading, then its parameters in the order of the form.
const std::pair<const char*, std::vector<const char*>> kFamily[] = {
    {"1. Cha:", {"HoTenCha", "ChaQuocTich", "ChaDanToc", "ChaTonGiao", "ChaHKTT", "ChaTruoc75", "ChaSau75"}},
    {"2. Mẹ:", {"HoTenMe", "MeQuocTich", "MeDanToc", "MeTonGiao", "MeHKTT", "MeTruoc75", "MeSau75"}},
    {"3. Vợ hoặc chồng (nếu có)", {"HoTenVC", "VCQuocTich", "VCDanToc", "VCTonGiao", "VCHKTT", "VCSau75"}},
    {"", {"CacCon"}},
    {"", {"ACE"}},
};

const QString kPledge = QStringLiteral(
    "Tôi xin cam đoan những điều khai trên là đúng sự thật. Nếu có gì sai tôi xin chịu trách nhiệm xử lý theo Quy chế "
    "hiện hành của Bộ Giáo dục và Đào tạo. ");

// Answers empty for an inactive or empty dataset, a missing field or a null value, so a form can
// be filled before any record is loaded. Dates come out as dd/MM/yyyy (5 March 2001 becomes
// 05/03/2001); every other type goes through AsString.
QString text(RemoteDataset& ds, const QString& name) {
  if (!ds.Active() || ds.IsEmpty() || !ds.hasField(name)) return {};
  Field f = ds.FieldByName(name);
  if (f.IsNull()) return {};
  if (f.DataType() == ValueType::DateTime) return f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
  return f.AsString();
}

QLabel* wrapped(const QString& t) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  return l;
}

// One read-only, unfocusable single-character cell. Only refillBoxes writes into these cells.
QLineEdit* digitBox() {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  e->setFixedWidth(18);
  e->setMaxLength(1);
  e->setAlignment(Qt::AlignCenter);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

// Mouse and focus are switched off, so only code sets the choice. fillFromRecord picks the item
// whose index equals SVXN.
RadioGroup* statusGroup() {
  auto* g = new RadioGroup(kStatusCaption, 1);
  for (const QString& t : {kStatus0, kStatus1, kStatus2}) g->addItem(t);
  for (int i = 0; i < 3; ++i) {
    g->item(i)->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->item(i)->setFocusPolicy(Qt::NoFocus);
  }
  return g;
}

// Box i gets entry i. QStringList::value answers empty past the end, so a short list clears the
// remaining boxes, and extra entries are dropped.
void setBoxes(std::vector<QLineEdit*>& boxes, const QStringList& cs) {
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(cs.value(static_cast<qsizetype>(i)));
}

// Inclusive at both ends: range(1, 4) is {1, 2, 3, 4}. It is empty when from > to.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

}  // namespace

// A fixed 120-pixel strip with its own name, code, birth-date and photo widgets and its own print,
// save and close buttons. The editor window wires the buttons, fills the boxes and shows the strip
// in showSteps.
TFPanel_Top::TFPanel_Top(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FPanel_Top"));
  setFixedHeight(120);
  auto* h = new QHBoxLayout(this);
  Image1 = new QLabel;
  Image1->setFixedSize(75, 100);
  Image1->setFrameShape(QFrame::Box);
  Image1->setScaledContents(true);
  auto* boxes = new QGridLayout;
  EHoTen = new QLineEdit;
  EMaSV = new QLineEdit;
  ENgaySinh = new QLineEdit;
  for (QLineEdit* e : {EHoTen, EMaSV, ENgaySinh}) e->setReadOnly(true);
  boxes->addWidget(new QLabel(QStringLiteral("Họ tên")), 0, 0);
  boxes->addWidget(EHoTen, 0, 1);
  boxes->addWidget(new QLabel(QStringLiteral("Mã sinh viên")), 1, 0);
  boxes->addWidget(EMaSV, 1, 1);
  boxes->addWidget(new QLabel(QStringLiteral("Ngày sinh")), 2, 0);
  boxes->addWidget(ENgaySinh, 2, 1);
  BIn = new QPushButton(QStringLiteral("In LLSV"));
  BLuu = new QPushButton(QStringLiteral("Lưu"));
  BClose = new QPushButton(QStringLiteral("&Close"));
  BIn->setObjectName(QStringLiteral("PanelIn"));
  BLuu->setObjectName(QStringLiteral("PanelLuu"));
  BClose->setObjectName(QStringLiteral("PanelClose"));
  h->addLayout(boxes, 1);
  h->addWidget(Image1);
  h->addWidget(BIn);
  h->addWidget(BLuu);
  h->addWidget(BClose);
}

// Each lookup dataset is bound to the session's data service under its own name. reopenRecord is
// kept to reload the student record after a save.
TFHSSV_ChiTiet::TFHSSV_ChiTiet(Session& session, std::function<void()> reopenRecord, QWidget* parent)
    : QWidget(parent, Qt::Window),
      TDanToc(&session.data, QStringLiteral("TDanToc")),
      TTonGiao(&session.data, QStringLiteral("TTonGiao")),
      TTinh(&session.data, QStringLiteral("TTinh")),
      THuyen(&session.data, QStringLiteral("THuyen")),
      TThongBao(&session.data, QStringLiteral("TThongBao")),
      Q(&session.data, QStringLiteral("Q")),
      S(session),
      reopenRecord_(std::move(reopenRecord)) {
  setObjectName(QStringLiteral("FHSSV_ChiTiet"));
  setWindowTitle(QStringLiteral("TRƯỜNG ĐẠI HỌC KELVORA: THÔNG TIN LÝ LỊCH SINH VIÊN"));
  // The form's size, fitted to the screen the program is on.
  if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
    setGeometry(fittedGeometry(QSize(1065, 740), s->availableGeometry()));
  else
    resize(1065, 740);
  TTinh.setIndexFieldNames(QStringLiteral("MaTinh"));
  THuyen.setIndexFieldNames(QStringLiteral("MaTinh;MaHuyen"));
  // build creates every control, so it must run before showSteps or fillFromRecord touch any of
  // them.
  build();
}

// Stacks header, part I, the long texts, part II and the footer in one scrolling column, and
// registers each field widget in controls_ under its parameter name. Each of the three save, print
// and close groups of buttons (header, footer, top panel) shares one handler.
void TFHSSV_ChiTiet::build() {
  auto* outer = new QVBoxLayout(this);
  FPanel_Top = new TFPanel_Top;
  outer->addWidget(FPanel_Top);
  Scroll = new QScrollArea;
  Scroll->setWidgetResizable(true);
  // Wheel events over the viewport reach eventFilter, which hands them to scrollBy.
  Scroll->viewport()->installEventFilter(this);
  outer->addWidget(Scroll, 1);
  auto* content = new QWidget;
  Scroll->setWidget(content);
  auto* v = new QVBoxLayout(content);

  // Header strip.
  auto* header = new QHBoxLayout;
  // These header widgets are separate from FPanel_Top's, which is why fillFromRecord and setPhoto
  // write to both.
  EHoTen = new QLineEdit;
  EHoTen->setObjectName(QStringLiteral("EHoTen"));
  EHoTen->setReadOnly(true);
  EHoTen->setMinimumWidth(180);
  EMaSVHeader = new QLineEdit;
  EMaSVHeader->setReadOnly(true);
  Image1 = new QLabel;
  Image1->setFixedSize(75, 100);
  Image1->setFrameShape(QFrame::Box);
  Image1->setScaledContents(true);
  BInLLSV = new QPushButton(QStringLiteral("In LLSV"));
  ELuu = new QPushButton(QStringLiteral("Lưu"));
  ELuu->setObjectName(QStringLiteral("ELuu"));
  BClose = new QPushButton(QStringLiteral("&Close"));
  Status1 = statusGroup();
  header->addWidget(new QLabel(QStringLiteral("Họ tên")));
  header->addWidget(EHoTen, 1);
  header->addWidget(new QLabel(QStringLiteral("Mã sinh viên")));
  header->addWidget(EMaSVHeader);
  header->addWidget(new QLabel(QStringLiteral("Hình 4x6")));
  header->addWidget(Image1);
  header->addWidget(BInLLSV);
  header->addWidget(ELuu);
  header->addWidget(BClose);
  v->addLayout(header);
  v->addWidget(Status1);

  // Part I: two columns of the personal fields.
  // Two columns, each with rows of its own height.
  auto* part1 = new QHBoxLayout;
  QFormLayout* column[2] = {new QFormLayout, new QFormLayout};
  part1->addLayout(column[0], 1);
  part1->addLayout(column[1], 1);
  // personal counts the part-1 fields that are not rich. With this table it is 38, so the split
  // below sends the first 21 placed fields, (38 + 4) / 2, to the left column.
  int personal = 0;
  for (const FieldDef& f : kFields)
    if (f.part == 1 && f.kind != Kind::Rich) ++personal;
  int placed = 0;
  // Set when DiemTS1 is placed. DiemTS2 and DiemTS3 must come after DiemTS1 in kFields, or this is
  // still null when they are added.
  QHBoxLayout* marksRow = nullptr;
  std::vector<const FieldDef*> longTexts;
  for (const FieldDef& f : kFields) {
    const QString name = QString::fromLatin1(f.name);
    QWidget* w = nullptr;
    switch (f.kind) {
      case Kind::Line:
        w = new QLineEdit;
        break;
      case Kind::Masked: {
        auto* e = new QLineEdit;
        e->setInputMask(QStringLiteral("99/99/9999"));
        // The date edit is also kept as ENgaySinh. values, discard and print read it directly, and
        // fillFromRecord skips it for showSteps to set.
        ENgaySinh = e;
        w = e;
        break;
      }
      case Kind::Rich: {
        auto* e = new QPlainTextEdit;
        e->setMinimumHeight(48);
        e->setMaximumHeight(name == QStringLiteral("QTHTPT") ? 160 : 80);
        w = e;
        break;
      }
      case Kind::Lookup: {
        auto* c = new QComboBox;
        // The wheel scrolls the form; it turns a box only once it has focus.
        c->setFocusPolicy(Qt::StrongFocus);
        c->installEventFilter(this);
        w = c;
        if (name == QStringLiteral("DanToc")) EDanToc = c;
        if (name == QStringLiteral("TonGiao")) ETonGiao = c;
        if (name == QStringLiteral("HKTinh")) ETinh = c;
        if (name == QStringLiteral("HKHuyen")) EHuyen = c;
        break;
      }
    }
    // Every field widget is named E plus its parameter, and fillLookup strips that E with mid(1)
    // to get the parameter back.
    w->setObjectName(QStringLiteral("E") + name);
    controls_[name] = w;
    // Part-2 widgets are only created and registered here; the family loop below places them.
    if (f.part != 1) continue;
    // HKTT and DiaChi stay in the columns although they are rich. Every other rich part-1 field is
    // set aside and stacked full width under the columns.
    if (f.kind == Kind::Rich && name != QStringLiteral("HKTT") && name != QStringLiteral("DiaChi")) {
      longTexts.push_back(&f);
      continue;
    }
    // The three subjects' marks share the row of the first.
    if (name == QStringLiteral("DiemTS2") || name == QStringLiteral("DiemTS3")) {
      marksRow->addWidget(new QLabel(QString::fromUtf8(f.label)));
      marksRow->addWidget(w, 1);
      continue;
    }
    // placed is compared before it is incremented. Tracing the table: HoLot is placed 0, and so on
    // through DiemTS1 at 20, which all go left; DiemTS4 at 21 opens the right column. DiemTS2 and
    // DiemTS3 never count because they join the marks row.
    const int col = placed++ < (personal + 4) / 2 ? 0 : 1;
    auto* cell = new QHBoxLayout;
    cell->addWidget(w, 1);
    if (name == QStringLiteral("DiemTS1")) marksRow = cell;
    // Appends n digit cells after the field, named E, the parameter and then 1..n
    // (ESoCMND1..ESoCMND12), and pushes them into list in order for setBoxes.
    auto boxes = [&](std::vector<QLineEdit*>& list, int n) {
      w->setMinimumWidth(90);
      auto* digits = new QHBoxLayout;
      digits->setSpacing(1);
      for (int i = 0; i < n; ++i) {
        list.push_back(digitBox());
        list.back()->setObjectName(QStringLiteral("E%1%2").arg(name).arg(i + 1));
        digits->addWidget(list.back());
      }
      cell->addLayout(digits);
    };
    if (name == QStringLiteral("NgaySinh")) boxes(ENgaySinhBoxes, 6);
    if (name == QStringLiteral("NamTNPT")) boxes(ENamTNPTBoxes, 4);
    if (name == QStringLiteral("SoCMND")) boxes(ESoCMNDBoxes, 12);
    // A caption too long for the caption column stands over its box.
    const QString caption = QString::fromUtf8(f.label);
    if (caption.size() > 36) {
      column[col]->addRow(wrapped(caption));
      column[col]->addRow(cell);
    } else {
      column[col]->addRow(new QLabel(caption), cell);
    }
    // These rows are found later by findChild under ShownNganhHoc, ShownMaSV and ShownEMail1. They
    // are not in controls_, so values, setLocked and typed ignore them.
    if (name == QStringLiteral("NganhDuThi")) {
      // Shown, never sent: the major, the code and the first e-mail.
      for (auto [label, source] : {std::pair{"-Ngành học:  ", "NganhHoc"}, std::pair{"-Mã số sinh viên:   ", "MaSV"},
                                   std::pair{"-Địa chỉ Email 1: ", "EMail1"}}) {
        auto* shown = new QLineEdit;
        shown->setReadOnly(true);
        shown->setObjectName(QStringLiteral("Shown") + QString::fromLatin1(source));
        column[col]->addRow(new QLabel(QString::fromUtf8(label)), shown);
      }
    }
  }
  v->addLayout(part1);
  for (const FieldDef* f : longTexts) {
    v->addWidget(wrapped(QString::fromUtf8(f->label)));
    v->addWidget(controls_[QString::fromLatin1(f->name)]);
  }
  // Filled from THeThong's KyTuDacBiet in fillFromRecord.
  KyTuDacBiet = wrapped({});
  v->addWidget(wrapped(QStringLiteral("Các ký tự đặc biệt:")));
  v->addWidget(KyTuDacBiet);
  v->addWidget(wrapped(kPledge));

  // Part II: the family.
  v->addWidget(wrapped(QStringLiteral("II. THÀNH PHẦN GIA ĐÌNH")));
  // The CacCon and ACE entries have an empty heading and add no heading line.
  for (const auto& [heading, names] : kFamily) {
    if (*heading) v->addWidget(wrapped(QString::fromUtf8(heading)));
    auto* grid = new QGridLayout;
    int r = 0;
    for (const char* n : names) {
      const QString name = QString::fromLatin1(n);
      for (const FieldDef& f : kFields)
        if (name == QString::fromLatin1(f.name)) grid->addWidget(wrapped(QString::fromUtf8(f.label)), r, 0);
      grid->addWidget(controls_[name], r++, 1);
    }
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
  }
  v->addWidget(wrapped(kPledge));
  ThongBao = wrapped({});
  v->addWidget(ThongBao);

  // Footer.
  auto* footer = new QHBoxLayout;
  Status2 = statusGroup();
  CXacNhan = new QCheckBox(QStringLiteral("Đã đầy đủ thông tin"));
  CXacNhan->setObjectName(QStringLiteral("CXacNhan"));
  ELuu2 = new QPushButton(QStringLiteral("Lưu"));
  ELuu2->setObjectName(QStringLiteral("ELuu2"));
  BIn2 = new QPushButton;
  BIn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  BIn2->setObjectName(QStringLiteral("BIn2"));
  BClose2 = new QPushButton(QStringLiteral("&Close"));
  footer->addWidget(Status2);
  footer->addWidget(CXacNhan);
  footer->addWidget(ELuu2);
  footer->addWidget(BIn2);
  footer->addWidget(BClose2);
  v->addLayout(footer);

  // save runs through guarded, so any exception it throws ends in an error box and not in the
  // event loop.
  for (QPushButton* b : {ELuu, ELuu2, FPanel_Top->BLuu})
    connect(b, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
  for (QPushButton* b : {BInLLSV, BIn2, FPanel_Top->BIn})
    connect(b, &QPushButton::clicked, this, [this] { guarded([this] { print(); }); });
  for (QPushButton* b : {BClose, BClose2, FPanel_Top->BClose}) connect(b, &QPushButton::clicked, this, &QWidget::close);
  // Every edit of these fields rewrites all three digit-cell rows.
  connect(ENgaySinh, &QLineEdit::textChanged, this, &TFHSSV_ChiTiet::refillBoxes);
  // The static_cast holds only while these four stay Line fields in kFields.
  for (const char* n : {"NamTNPT", "SoCMND", "NgayCapCMND", "NoiCapCMND"})
    connect(static_cast<QLineEdit*>(controls_[QString::fromLatin1(n)]), &QLineEdit::textChanged, this,
            &TFHSSV_ChiTiet::refillBoxes);
  // activated comes only from a user's choice, so the setCurrentIndex calls made by fillLookup do
  // not reload the districts.
  connect(ETinh, &QComboBox::activated, this, [this] { guarded([this] { provinceChanged(); }); });
}

// Answers nullptr for an unknown parameter; value then answers empty and setValue does nothing.
QWidget* TFHSSV_ChiTiet::control(const QString& parameter) const {
  auto it = controls_.find(parameter);
  return it == controls_.end() ? nullptr : it->second;
}

QString TFHSSV_ChiTiet::value(const QString& parameter) const {
  QWidget* w = control(parameter);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  // A combo answers its item's data, which is the lookup key, not the "key - name" text. With no
  // selection it answers empty.
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex() >= 0 ? c->currentData().toString() : QString();
  return {};
}

// An empty t that the list does not hold leaves index -1, which means no choice.
void TFHSSV_ChiTiet::setValue(const QString& parameter, const QString& t) {
  QWidget* w = control(parameter);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(t);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    int i = c->findData(t);
    if (i < 0 && !t.isEmpty()) {
      // A key the list does not hold is kept as it is.
      c->addItem(t, t);
      i = c->count() - 1;
    }
    c->setCurrentIndex(i);
  }
}

// Both labels get the same pixmap, and a null image clears both.
void TFHSSV_ChiTiet::setPhoto(const QImage& photo) {
  const QPixmap pm = photo.isNull() ? QPixmap() : QPixmap::fromImage(photo);
  Image1->setPixmap(pm);
  FPanel_Top->Image1->setPixmap(pm);
  if (photo.isNull()) {
    Image1->clear();
    FPanel_Top->Image1->clear();
  }
}

// Rows are read from 1 through RecordCount; an inactive dataset leaves the box empty. Each item
// reads "key - name" with the key as its data, and print later splits that text at " - ". The
// parameter comes from the object name, so EHKTinh gives HKTinh, and setValue then selects current
// or adds it.
void TFHSSV_ChiTiet::fillLookup(QComboBox* box, RemoteDataset& ds, const char* key, const char* name,
                                const QString& current) {
  box->clear();
  if (ds.Active()) {
    for (int r = 1; r <= ds.RecordCount(); ++r) {
      RecordView row = ds.record(r);
      const QString k = row.FieldByName(QString::fromLatin1(key)).AsString();
      box->addItem(k + QStringLiteral(" - ") + row.FieldByName(QString::fromLatin1(name)).AsString(), k);
    }
  }
  box->setCurrentIndex(-1);
  const QString parameter = box->objectName().mid(1);
  setValue(parameter, current);
}

// filling_ is true only while this runs. Lookups are filled after the loop from their reloaded
// tables.
void TFHSSV_ChiTiet::fillFromRecord() {
  filling_ = true;
  RemoteDataset& r = S.TLLSV;
  for (const FieldDef& f : kFields) {
    const QString name = QString::fromLatin1(f.name);
    // The date is set by showSteps after this returns.
    if (f.kind == Kind::Lookup || f.kind == Kind::Masked) continue;
    setValue(name, text(r, name));
  }
  fillLookup(EDanToc, TDanToc, "madantoc", "t_dantoc", text(r, QStringLiteral("DanToc")));
  fillLookup(ETonGiao, TTonGiao, "matgiao", "t_tgiao", text(r, QStringLiteral("TonGiao")));
  fillLookup(ETinh, TTinh, "MaTinh", "TenTinh", text(r, QStringLiteral("HKTinh")));
  fillLookup(EHuyen, THuyen, "MaHuyen", "TenHuyen", text(r, QStringLiteral("HKHuyen")));
  for (const char* c : {"NganhHoc", "MaSV", "EMail1"})
    if (auto* e = findChild<QLineEdit*>(QStringLiteral("Shown") + QString::fromLatin1(c)))
      e->setText(text(r, QString::fromLatin1(c)));
  EHoTen->setText(text(r, QStringLiteral("HoTen")));
  EMaSVHeader->setText(text(r, QStringLiteral("MaSV")));
  // Records whose record filled the form. save and the leave check compare the signed-in student
  // against it.
  filledMaSV_ = S.hasStudent() ? S.MaSV() : QString();
  FPanel_Top->EHoTen->setText(EHoTen->text());
  FPanel_Top->EMaSV->setText(EMaSVHeader->text());
  FPanel_Top->ENgaySinh->setText(text(r, QStringLiteral("NgaySinh")));
  // SVXN picks the status item, with 0 when there is no record.
  const int svxn = static_cast<int>(r.Active() && !r.IsEmpty() ? r.FieldByName(QStringLiteral("SVXN")).AsInteger() : 0);
  Status1->setCurrentIndex(svxn);
  Status2->setCurrentIndex(svxn);
  KyTuDacBiet->setText(S.THeThong.Active() && S.THeThong.hasField(QStringLiteral("KyTuDacBiet"))
                           ? S.THeThong.FieldByName(QStringLiteral("KyTuDacBiet")).AsString()
                           : QString());
  ThongBao->setText(text(TThongBao, QStringLiteral("ThongBao")));
  filling_ = false;
}

// range(1, 4) and range(1, 12) are handed to digitBoxes, one position per cell.
void TFHSSV_ChiTiet::refillBoxes() {
  setBoxes(ENgaySinhBoxes, birthDateBoxes(ENgaySinh->text()));
  setBoxes(ENamTNPTBoxes, digitBoxes(value(QStringLiteral("NamTNPT")), range(1, 4)));
  setBoxes(ESoCMNDBoxes, digitBoxes(value(QStringLiteral("SoCMND")), range(1, 12)));
}

// Locked text stays readable and selectable; combos are disabled instead. The checkbox mirrors the
// lock. The top panel's save button is set apart, in showSteps.
void TFHSSV_ChiTiet::setLocked(bool locked) {
  for (const auto& [name, w] : controls_) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(locked);
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(locked);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setEnabled(!locked);
  }
  CXacNhan->setChecked(locked);
  CXacNhan->setEnabled(!locked);
  ELuu->setEnabled(!locked);
  ELuu2->setEnabled(!locked);
}

// Order matters: lookups are reopened before fillFromRecord fills the combos, the lock follows the
// fill, and shown_ is taken last.
void TFHSSV_ChiTiet::showSteps() {
  Session::reopen(TDanToc, QStringLiteral("Select * From cbDanToc"));
  Session::reopen(TTonGiao, QStringLiteral("Select * From cbtgiao"));
  Session::reopen(TTinh, QStringLiteral("Select * From Tinh"));
  Session::reopen(THuyen, QStringLiteral("Select * From Huyen"));
  Session::reopen(TThongBao, QStringLiteral("Select * From ThongBao where ID=1"));
  fillFromRecord();
  // The form stays editable only with a signed-in student whose SVXN is 0. Any other SVXN locks
  // it.
  const bool open = S.hasStudent() && S.TLLSV.FieldByName(QStringLiteral("SVXN")).AsInteger() == 0;
  setLocked(!open);
  ENgaySinh->setText(text(S.TLLSV, QStringLiteral("NgaySinh")));
  refillBoxes();
  EHoTen->setFocus();
  // Taken after every control, the date included, is filled, so typed answers false until the user
  // edits something.
  shown_ = values();
  // The top panel is shown: its "Lưu" follows the status now.
  FPanel_Top->show();
  FPanel_Top->BLuu->setEnabled(open);
}

// One entry per save parameter in saveParameters order; shown_ and discard both index by that
// order.
QStringList TFHSSV_ChiTiet::values() const {
  QStringList out;
  for (const auto& p : saveParameters())
    out << (p.name == QStringLiteral("NgaySinh") ? ENgaySinh->text() : value(p.name));
  return out;
}

QString TFHSSV_ChiTiet::saveStatement() const {
  // The profile is sent as complete only when the box is ticked and the record is still at SVXN 0.
  const bool complete =
      CXacNhan->isChecked() && S.hasStudent() && S.TLLSV.FieldByName(QStringLiteral("SVXN")).AsInteger() == 0;
  return profileSave(filledMaSV_, values(), complete);
}

void TFHSSV_ChiTiet::send(bool complete) {
  // Pending edits in TLLSV are applied before the statement goes out.
  if (S.TLLSV.currentRowModified()) S.TLLSV.ApplyUpdates();
  const QString statement = complete ? saveStatement() : profileSave(filledMaSV_, values(), false);
  step(QStringLiteral("USP_HSSV_UpDate_Client: "), [&] {
    Q.Close();
    Q.setCommandText(statement);
    Q.Open();
  });
  // Reached only when step returns, so after a failed send typed still answers true.
  shown_ = values();
}

void TFHSSV_ChiTiet::save() {
  // The form's values belong to the record that filled it: never sent once
  // another student's record (or none) is signed in.
  if (filledMaSV_.isEmpty() || !S.hasStudent() || S.MaSV() != filledMaSV_) {
    S.dialogs.message(QStringLiteral("Sinh viên đăng nhập đã thay đổi: lý lịch đang mở không được lưu."));
    hide();
    return;
  }
  // saveStatement decides whether the save also marks the profile complete.
  send(true);
  // Saved: the record again (the profile tab's photo load runs), then the
  // show steps, which lock the form once the profile is complete.
  reopenRecord_();
  showSteps();
}

bool TFHSSV_ChiTiet::typed() const {
  // Locked (complete) or never filled: nothing the student could change.
  if (shown_.isEmpty() || !ELuu->isEnabled()) return false;
  return values() != shown_;
}

// With tell false a failure is silent and only answers false. A reload error shows a box through
// guarded but still answers true, since the values were sent.
bool TFHSSV_ChiTiet::postTyping(bool tell, bool reload) {
  try {
    send(false);
  } catch (const std::exception& e) {
    if (tell) S.dialogs.errorBox(QGuiApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
    return false;
  }
  // The tab and the next opening show what was saved.
  if (reload) guarded([this] { reopenRecord_(); });
  return true;
}

bool TFHSSV_ChiTiet::postTypingBeforeLeaving(typing::Leaving why) {
  typing::Holder h;
  h.held = typing::Held::Form;
  h.window = windowTitle();
  // Typing counts only while the window is visible.
  h.typed = [this] { return isVisible() && typed(); };
  h.ownerSignedIn = [this] { return typing::signedInAs(S, filledMaSV_); };
  // The record is reloaded only when the window itself is being left.
  h.post = [this, why](bool tell) { return postTyping(tell, why == typing::Leaving::Window); };
  h.discard = [this] {
    const auto& params = saveParameters();
    // Restores the snapshot by index and stops at the shorter of the parameters and shown_.
    for (size_t i = 0; i < params.size() && i < static_cast<size_t>(shown_.size()); ++i) {
      const QString& v = shown_[static_cast<qsizetype>(i)];
      if (params[i].name == QStringLiteral("NgaySinh"))
        ENgaySinh->setText(v);
      else
        setValue(params[i].name, v);
    }
  };
  // When settle answers false, the window is brought forward so the user sees the unsettled input.
  if (typing::settle(S.dialogs, why, h)) return true;
  show();
  raise();
  activateWindow();
  return false;
}

void TFHSSV_ChiTiet::closeEvent(QCloseEvent* e) {
  // Closing hides the editor; what was typed is dealt with first.
  if (!postTypingBeforeLeaving(typing::Leaving::Window)) {
    // Ignoring the event keeps the window open.
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TFHSSV_ChiTiet::print() {
  // The names come from the text after " - ", so "k - name" gives "name".
  ProfileRecord record = profileRecord(S.TLLSV, EDanToc->currentText().section(QStringLiteral(" - "), 1),
                                       ETonGiao->currentText().section(QStringLiteral(" - "), 1));
  // What the boxes hold now, typed or not yet saved: the values the save
  // would send.
  QHash<QString, QString> onScreen;
  for (const auto& p : saveParameters())
    onScreen.insert(p.name, p.name == QStringLiteral("NgaySinh") ? ENgaySinh->text() : value(p.name));
  // The values on screen override the record's own values, even when they are not yet saved.
  putOnScreen(record, onScreen);
  record.photoPath = files::photoBitmapPath();
  // onPrint, when set, takes the record in place of the preview.
  if (onPrint) {
    onPrint(record);
    return;
  }
  previewProfile(this, record, S.dialogs);
}

void TFHSSV_ChiTiet::provinceChanged() {
  // Loads the chosen province's districts and clears the district choice.
  const QString maTinh = value(QStringLiteral("HKTinh"));
  Session::reopen(THuyen, districts(maTinh));
  fillLookup(EHuyen, THuyen, "MaHuyen", "TenHuyen", QString());
}

// Any std::exception from fn ends in an error box titled with the application's display name.
void TFHSSV_ChiTiet::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    S.dialogs.errorBox(QGuiApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
  }
}

bool TFHSSV_ChiTiet::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Wheel) {
    auto* box = qobject_cast<QComboBox*>(o);
    // A wheel over the viewport or over an unfocused combo is consumed and scrolls the form. A
    // focused combo gets the wheel itself.
    if (o == Scroll->viewport() || (box && !box->hasFocus())) {
      scrollBy(static_cast<QWheelEvent*>(e));
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void TFHSSV_ChiTiet::scrollBy(QWheelEvent* e) {
  // One notch of 120 scrolls 24 pixels.
  QScrollBar* bar = Scroll->verticalScrollBar();
  // Integer division: a fine-step delta of 60 scrolls 12 pixels, and a delta below 5 scrolls
  // nothing.
  bar->setValue(bar->value() - e->angleDelta().y() / 5);
}

void TFHSSV_ChiTiet::hideEvent(QHideEvent* e) {
  // The top panel hides with the window, and showSteps shows it again.
  FPanel_Top->hide();
  QWidget::hideEvent(e);
}

}  // namespace qzv::client
