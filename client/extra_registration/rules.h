#pragma once
// The local rules of the summer, re-examination and English test tabs:
// grid colours, which buttons a row offers, and the row a reloaded list
// goes back to. The server's procedures have the last word on every change.

#include <optional>

#include <QString>

#include "client/data/cell_state.h"
#include "client/data/field.h"

namespace qzv::client::extra {

inline constexpr Rgb kMoneyGreen{192, 220, 192};
inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kGrey{128, 128, 128};
inline constexpr Rgb kRed{255, 0, 0};

// DBGrid9, summer courses: a course with a mark is grey even when selected;
// otherwise (not just selected) odd semesters money green, even ones aqua.
std::optional<Rgb> summerCourseColour(double diem, qint64 hocKy, CellState state);
std::optional<Rgb> summerCourseColour(const RecordView& row, CellState state);
// DBGrid11, summer registrations: state 0 is red even when selected;
// otherwise odd rows money green unless just selected.
std::optional<Rgb> summerRegistrationColour(qint64 trangThai, int recNo, CellState state);

// "Sáng" (item 0) is sent as 1, "Chiều" (item 1) as 2.
int timeOfDayValue(int itemIndex);

// The re-examination row's buttons: Loai 1 offers "Đăng ký", 2 "Hủy đăng ký".
struct RetakeOffer {
  bool registerEnabled = false;
  bool cancelEnabled = false;
  bool operator==(const RetakeOffer&) const = default;
};
RetakeOffer retakeOffer(qint64 loai);
// Whether a press goes on: never for a "P" grade; registering a row not yet
// registered ("X"), cancelling one that is. Silent otherwise.
bool retakeGoesOn(const QString& diemChu, const QString& dangKy, bool registering);

// The English test plan's buttons: open while DK >= 0 and not ReadOnly;
// with the registration known, "Đăng ký" only without one and "Hủy đăng
// ký" only with one.
struct EnglishOffer {
  bool registerEnabled = false;
  bool cancelEnabled = false;
  bool operator==(const EnglishOffer&) const = default;
};
EnglishOffer englishOffer(bool readOnly, qint64 dk, std::optional<bool> registered);

// A remembered row number still exists in a reloaded list of `count` rows.
bool rowStillThere(int recNo, int count);

// The plan's announcement as the rich-text box shows it: HTML as it is,
// the plain text of a rich-text-format document, other text as plain.
struct Announcement {
  QString text;
  bool html = false;
};
Announcement announcement(const QString& stored);

}  // namespace qzv::client::extra
