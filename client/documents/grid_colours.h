#pragma once
// Background and text rules of the syllabus and library grids: the first
// colour chosen wins; nullopt keeps the grid's normal colour.

#include <optional>

#include "client/data/cell_state.h"
#include "client/data/field.h"

namespace qzv::client::docs {

inline constexpr Rgb kMoneyGreen{192, 220, 192};
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlack{0, 0, 0};

// DBGrid16, the titles: odd rows money green unless just selected.
std::optional<Rgb> titlesColour(int recNo, CellState state);
// DBGrid17 and DBGrid18, copies and loans: odd rows money green unless
// selected.
std::optional<Rgb> copiesColour(int recNo, CellState state);
// DBGrid21, the syllabus course list: only when not just selected, a
// course with a syllabus lime, else odd rows money green.
std::optional<Rgb> coursesColour(qint64 sl, int recNo, CellState state);
// DBGrid19, the materials: textbooks (LoaiTL 1) in bold red, the others
// regular black; odd rows money green unless just selected.
CellText materialsText(qint64 loaiTL);
std::optional<Rgb> materialsColour(int recNo, CellState state);

}  // namespace qzv::client::docs
