/*
 * Answers the records tabs' rules as pure functions of their arguments: the week to open, grid
 * background colours, and clock times of teaching periods. No state is shared between calls.
 */
#include "client/records/rules.h"

#include <QStringList>

namespace qzv::client::records {

std::optional<int> weekToOpen(int weekday, const std::vector<qint64>& tuan0) {
  // Saturday (6) and Sunday (7) look for marker 1; other days for 0.
  const qint64 wanted = weekday >= 6 ? 1 : 0;
  for (std::size_t i = 0; i < tuan0.size(); ++i)
    if (tuan0[i] == wanted) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<Rgb> stripedColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notJustSelected()) return kMoneyGreen;
  return std::nullopt;
}

std::optional<Rgb> sectionColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notSelected()) return kMoneyGreen;
  return std::nullopt;
}

std::optional<Rgb> graduationColour(qint64 kq, int recNo, CellState state) {
  // Selection is tested first, so a selected unmet row is not fuchsia.
  if (!state.notSelected()) return std::nullopt;
  if (kq == 0) return kFuchsia;
  if (recNo % 2 != 0) return kSkyBlue;
  return std::nullopt;
}

std::optional<Rgb> graduationColour(const RecordView& row, CellState state) {
  // A row without a verdict is not an unmet requirement.
  const Field kq = row.FieldByName(QStringLiteral("KQ"));
  // A null KQ counts as 1, so it gets only the stripe.
  return graduationColour(kq.IsNull() ? 1 : kq.AsInteger(), row.RecNo(), state);
}

std::optional<QTime> periodStart(int tiet) {
  if (tiet < 1 || tiet > 15) return std::nullopt;
  const QTime base = tiet <= 6 ? QTime(7, 0) : tiet <= 12 ? QTime(13, 0) : QTime(18, 0);
  const int inBlock = tiet <= 6 ? tiet - 1 : tiet <= 12 ? tiet - 7 : tiet - 13;
  // Period 8: base 13:00, 1 period into the block, starts 13:50.
  return base.addSecs(inBlock * 50 * 60);
}

std::optional<std::pair<QTime, QTime>> periodSpan(int first, int count) {
  const int last = first + count - 1;
  // Zero or negative counts give nothing.
  if (count < 1) return std::nullopt;
  auto a = periodStart(first);
  auto b = periodStart(last);
  if (!a || !b || *b < *a) return std::nullopt;
  // End is the last period's start plus 50 minutes: first 7, count 3 ends at 14:40 + 50 = 15:30.
  return std::pair{*a, b->addSecs(50 * 60)};
}

std::optional<std::pair<int, int>> parsePeriods(const QString& tiet) {
  const QStringList parts = tiet.trimmed().split(QLatin1Char('-'));
  if (parts.size() != 2) return std::nullopt;
  bool ok1 = false, ok2 = false;
  const int a = parts[0].trimmed().toInt(&ok1);
  const int b = parts[1].trimmed().toInt(&ok2);
  if (!ok1 || !ok2 || b < a) return std::nullopt;
  // "7-9" gives (7, 3); a single number, more than one dash or a reversed range gives nothing.
  return std::pair{a, b - a + 1};
}

}  // namespace qzv::client::records
