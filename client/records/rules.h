#pragma once
// Rules of the records tabs that need no widget: which week the timetable
// opens on, the grids' background colours, and the clock times of teaching
// periods and exam sittings for the calendar export.

#include <optional>
#include <vector>

#include <QTime>

#include "client/data/cell_state.h"
#include "client/data/field.h"

namespace qzv::client::records {

inline constexpr Rgb kMoneyGreen{192, 220, 192};
inline constexpr Rgb kFuchsia{255, 0, 255};
inline constexpr Rgb kSkyBlue{166, 202, 240};

// The week to open the timetable on: the first week marked 0 (in progress)
// on Monday to Friday, the first marked 1 (the coming one) on Saturday and
// Sunday. weekday: 1 = Monday .. 7 = Sunday; tuan0: the markers in the
// list's order. Answers a 0-based position, nothing when no week fits.
std::optional<int> weekToOpen(int weekday, const std::vector<qint64>& tuan0);

// Results, fees and the week timetable: odd rows money green unless the
// cell is just selected.
std::optional<Rgb> stripedColour(int recNo, CellState state);
// The section timetable: odd rows money green unless selected.
std::optional<Rgb> sectionColour(int recNo, CellState state);
// Graduation requirements and electives: unmet (KQ = 0) fuchsia, else odd
// rows sky blue; neither while selected.
std::optional<Rgb> graduationColour(qint64 kq, int recNo, CellState state);
std::optional<Rgb> graduationColour(const RecordView& row, CellState state);

// A graduation row of kind 2 or more is an elective group with its courses
// listed below it.
inline bool listsElectives(qint64 loai) { return loai >= 2; }

// Teaching periods are 50 minutes back to back: periods 1-6 from 07:00,
// 7-12 from 13:00, 13-15 from 18:00. Nothing for a period outside 1..15.
std::optional<QTime> periodStart(int tiet);
// Start and end of `count` periods from `first` (end: the last period's end).
std::optional<std::pair<QTime, QTime>> periodSpan(int first, int count);
// First period and number of periods of an "a-b" text, as the week
// timetable shows it.
std::optional<std::pair<int, int>> parsePeriods(const QString& tiet);

}  // namespace qzv::client::records
