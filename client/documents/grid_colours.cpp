/*
 * Small, stateless functions map a row number, selection state and one field value to a grid's
 * background colour or text style. Odd row numbers get the alternating money-green shade.
 */
#include "client/documents/grid_colours.h"

namespace qzv::client::docs {

std::optional<Rgb> titlesColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notJustSelected()) return kMoneyGreen;
  return std::nullopt;
}

std::optional<Rgb> copiesColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notSelected()) return kMoneyGreen;
  return std::nullopt;
}

std::optional<Rgb> coursesColour(qint64 sl, int recNo, CellState state) {
  // The selection test comes before the lime test, so a just-selected row with sl > 0 keeps the
  // grid's normal colour.
  if (!state.notJustSelected()) return std::nullopt;
  if (sl > 0) return kLime;
  if (recNo % 2 != 0) return kMoneyGreen;
  return std::nullopt;
}

CellText materialsText(qint64 loaiTL) { return loaiTL == 1 ? CellText{kRed, true} : CellText{kBlack, false}; }

std::optional<Rgb> materialsColour(int recNo, CellState state) { return titlesColour(recNo, state); }

}  // namespace qzv::client::docs
