/*
 * Decides whether and how a research form's typing is posted. savedText normalises a box's text,
 * formDirty compares the shown and current boxes in that normalised form, postStep picks the
 * action, and typedValueProblem words a value that will not convert.
 */
#include "client/research/form_posting.h"

#include "client/data/data_error.h"
#include "client/data/value_text.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"

namespace qzv::client::research {

QString postStatement(WorkKind kind, RemoteDataset& row, const QString& maSV) {
  switch (kind) {
    case WorkKind::Registration:
      return sql::registrationUpdate(row);
    case WorkKind::Proposal:
      return sql::proposalUpdate(row, maSV);
    case WorkKind::Project:
      return sql::projectUpdate(row, maSV);
  }
  return {};
}

QString savedText(const QString& typed, int maxLength) {
  // Only blank text is cleared; other text keeps its spaces. With maxLength 3, "abcdef" is saved
  // as "abc".
  if (typed.trimmed().isEmpty()) return {};
  return maxLength > 0 ? typed.left(maxLength) : typed;
}

bool formDirty(const std::vector<BoxText>& boxes) {
  // Because the saved forms are compared, spaces versus empty, or an edit past maxLength, is not a
  // change.
  for (const BoxText& b : boxes)
    if (savedText(b.now, b.maxLength) != savedText(b.shown, b.maxLength)) return true;
  return false;
}

PostStep postStep(bool dirty, bool force, bool hasRow, bool readOnly, bool sameStudent) {
  if (!hasRow || (!dirty && !force)) return PostStep::Nothing;
  if (!sameStudent) return PostStep::OtherStudent;
  // This test comes after hasRow and the owner test, so a forced save of an unchanged locked row
  // gives Nothing, not Locked.
  if (readOnly) return dirty ? PostStep::Locked : PostStep::Nothing;
  return PostStep::Send;
}

std::optional<QString> typedValueProblem(ValueType type, const QString& typed) {
  const QString text = savedText(typed);
  if (text.isEmpty()) return std::nullopt;
  try {
    // Only a conversion that throws DataError becomes one of the messages below.
    coerce(Value::text(text.toStdString()), type, QString());
    return std::nullopt;
  } catch (const DataError&) {
  }
  const QString quoted = QStringLiteral("\"") + text + QStringLiteral("\"");
  switch (type) {
    case ValueType::DateTime:
      return QStringLiteral("Ngày không hợp lệ: ") + quoted + QStringLiteral(" (nhập dd/mm/yyyy).");
    case ValueType::Integer:
    case ValueType::Float:
      return QStringLiteral("Số không hợp lệ: ") + quoted + QLatin1Char('.');
    default:
      return QStringLiteral("Giá trị không hợp lệ: ") + quoted + QLatin1Char('.');
  }
}

}  // namespace qzv::client::research
