#pragma once
// The tab's local rules: what the client offers before anything is sent.
// The server's procedures have the last word on every change.

#include <optional>
#include <utility>

#include <QString>

namespace qzv::client {
class RemoteDataset;
}

namespace qzv::client::registration {

inline const QString kPassed = QStringLiteral("Học phần đã đạt!");
inline const QString kStateRefused = QStringLiteral("Trạng thái không cho phép!");
inline const QString kAlreadyRegistered = QStringLiteral("Học phần đã đăng ký rồi!");
inline const QString kLocked = QStringLiteral("Lớp học phần đã Khóa hoặc VIP");
inline const QString kCreditFloor = QStringLiteral("Không thể xóa học phần vì số tín chỉ còn lại dưới mức quy định!");
inline const QString kLoading = QStringLiteral("...");

// A best mark of 5.5 or more is a pass.
bool passed(double diem);

// Rules on the section alone (passed course, state, capacity): the reason
// "Thêm" is not offered, or nothing when the server must be asked.
std::optional<QString> sectionRefusal(double diem, qint64 svLoai, qint64 trangThai, qint64 sl, qint64 slMax);

// The server's add check: Error 0 offers "Thêm" silently, 99 offers it with a
// warning, anything else refuses with the server's text.
struct AddVerdict {
  bool enabled;
  QString reason;
  bool operator==(const AddVerdict&) const = default;
};
AddVerdict addVerdict(qint64 error, const QString& noiDung);

// Registered row: "Bớt" is offered for an open or cancelled row; the reason
// is nullopt when the label keeps its text.
struct DropOffer {
  bool enabled;
  std::optional<QString> reason;
  bool operator==(const DropOffer&) const = default;
};
DropOffer dropOffer(bool readOnly, bool thoiGian, qint64 trangThai);

// Dropping must leave the student above the credit floor: 2 credits below
// an average of 2, 4 credits from 2 up (values before the drop).
bool creditFloorRefuses(double tbctl, double tcdk);

// Waiting lists. The add's refusal for a full section (the server's code)
// is the one after which the student is offered to wait.
inline constexpr qint64 kSectionFullError = 5;
inline bool offersWait(qint64 addErr) { return addErr == kSectionFullError; }
// "Đăng ký chờ" on a section row: only for an open section that is full, of
// a course neither passed nor already registered (`held`: the add's own rules
// on the section); the server's check decides the rest when the student asks.
bool waitOffered(bool readOnly, bool thoiGian, double diem, qint64 svLoai, qint64 trangThai, qint64 sl, qint64 slMax,
                 bool held);
// "Rời danh sách chờ" on a waiting-list row: only a row still waiting.
inline constexpr qint64 kStillWaiting = 0;
bool leaveOffered(bool readOnly, bool empty, qint64 trangThai);

// Widths of the two reason boxes in a panel of this width: (add, drop); the
// drop box gets half, rounded down.
std::pair<int, int> reasonWidths(int panelWidth);

// Whether the open registered list (TKQDK) holds the section: after an add
// whose answer was lost with its server, the list says whether it was made,
// and only an add that is not there is sent again.
bool listHolds(const RemoteDataset& registered, const QString& tenLopHP);
// Whether the open registered list holds a row of the course `maHP` (its
// MaHP begins with it, case counting): the rule that shows
// "Học phần đã đăng ký rồi!", without moving the list.
bool holdsCourse(const RemoteDataset& registered, const QString& maHP);

}  // namespace qzv::client::registration
