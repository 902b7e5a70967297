/*
 * Chooses row backgrounds for the registration grids. The programme grid goes by mark, plan and
 * semester, and the others go by row number alone. The row overload reads Diem, KeHoachID and
 * HocKy and hands them to the value overload.
 */
#include "client/registration/grid_colours.h"

#include "client/registration/rules.h"

namespace qzv::client::registration {

std::optional<Rgb> programmeColour(double diem, qint64 keHoachID, qint64 hocKy, CellState state) {
  if (passed(diem)) return kGrey;
  if (!state.notJustSelected()) return std::nullopt;
  if (keHoachID > 0) return kYellow;
  // Semester 3 gives money green and semester 4 gives aqua.
  return hocKy % 2 != 0 ? kMoneyGreen : kAqua;
}

std::optional<Rgb> programmeColour(const RecordView& row, CellState state) {
  return programmeColour(row.FieldByName(QStringLiteral("Diem")).AsFloat(),
                         row.FieldByName(QStringLiteral("KeHoachID")).AsInteger(),
                         row.FieldByName(QStringLiteral("HocKy")).AsInteger(), state);
}

std::optional<Rgb> stripedColour(int recNo, CellState state) {
  // With recNo 1, 3 or 5 the row is money green; with 2 or 4 the grid keeps its normal colour.
  if (recNo % 2 != 0 && state.notJustSelected()) return kMoneyGreen;
  return std::nullopt;
}

}  // namespace qzv::client::registration
