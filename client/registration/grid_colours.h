#pragma once
// Background rules of the registration tab's grids: the first colour chosen
// wins; nullopt keeps the grid's normal colour.

#include <optional>

#include "client/data/cell_state.h"
#include "client/data/field.h"

namespace qzv::client::registration {

inline constexpr Rgb kMoneyGreen{192, 220, 192};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kGrey{128, 128, 128};

// DBGrid7, the programme: a passed course is grey even when selected;
// otherwise (not just selected) a planned course is yellow, odd semesters
// money green, even ones aqua.
std::optional<Rgb> programmeColour(double diem, qint64 keHoachID, qint64 hocKy, CellState state);
std::optional<Rgb> programmeColour(const RecordView& row, CellState state);

// DBGrid8 and DBGrid1: odd rows money green unless just selected.
std::optional<Rgb> stripedColour(int recNo, CellState state);

}  // namespace qzv::client::registration
