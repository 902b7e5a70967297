/*
 * Holds one statement's rows on the client, with a current-row cursor, an edit buffer and a map of
 * posted rows that wait for ApplyUpdates. Open and Refresh fetch rows from the DataService, sort
 * them by the index fields and place the cursor. Navigation goes through checkBrowse, which posts
 * a pending edit, then moveTo, which emits afterScroll only when the row index changes. Edits live
 * in editBuffer_ and reach the rows only at Post, which keeps the server's original of each row in
 * changes_. An appended row sits at the end and goes again when cancelled or posted unchanged.
 */
#include "client/data/remote_dataset.h"

#include <algorithm>

#include <QRegularExpression>

#include "client/data/data_error.h"
#include "client/data/value_text.h"

namespace qzv::client {

namespace {

// A shared NULL answered by reference wherever there is no row or column, so callers always get a
// valid reference.
const Value& nullValue() {
  static const Value v;
  return v;
}

// Whether a field value equals a key given by the window.
bool keyMatches(const Value& field, const QVariant& key, const LocateOptions& o) {
  // A null or invalid key matches only NULL fields, and a NULL field matches no other key.
  if (key.isNull() || !key.isValid()) return field.isNull();
  if (field.isNull()) return false;
  bool ok = false;
  // The typed comparisons come first. When the key does not convert to the field's type, the
  // switch breaks out and the field's text is compared with the key's text below.
  switch (field.type()) {
    case ValueType::Integer: {
      const qint64 n = key.toLongLong(&ok);
      if (ok) return field.asInteger() == n;
      break;
    }
    case ValueType::Float: {
      const double f = key.toDouble(&ok);
      if (ok) return field.asFloat() == f;
      break;
    }
    case ValueType::Boolean:
      if (key.typeId() == QMetaType::Bool) return field.asBoolean() == key.toBool();
      break;
    case ValueType::DateTime: {
      if (key.typeId() == QMetaType::QDateTime) return valueAsDateTime(field) == key.toDateTime();
      if (key.typeId() == QMetaType::QDate) return valueAsDateTime(field) == key.toDate().startOfDay();
      // A text key is parsed as a date-time; a string that does not parse is compared as text.
      if (auto d = parseDateTime(key.toString())) return field.asDateTime() == *d;
      break;
    }
    default:
      break;
  }
  const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
  const QString text = valueAsString(field);
  const QString want = key.toString();
  // partialKey applies only to Text fields; a number field still needs its whole text to be equal.
  if (o.partialKey && field.type() == ValueType::Text) return text.startsWith(want, cs);
  return text.compare(want, cs) == 0;
}

// Index order of two field values: nulls first, numbers by value (integer
// and float alike), date-times by time, everything else by its text.
int compareForIndex(const Value& a, const Value& b) {
  // NULL sorts before any value and equals another NULL.
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
  const auto numeric = [](const Value& v) { return v.type() == ValueType::Integer || v.type() == ValueType::Float; };
  if (numeric(a) && numeric(b)) {
    if (a.type() == ValueType::Integer && b.type() == ValueType::Integer)
      return a.asInteger() < b.asInteger() ? -1 : a.asInteger() > b.asInteger() ? 1 : 0;
    // Integer and Float values compare as doubles, so 2 and 2.0 are equal. Two Integers are
    // compared exactly above, so no precision is lost past 2^53.
    const double x = a.type() == ValueType::Integer ? static_cast<double>(a.asInteger()) : a.asFloat();
    const double y = b.type() == ValueType::Integer ? static_cast<double>(b.asInteger()) : b.asFloat();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.type() == ValueType::DateTime && b.type() == ValueType::DateTime) {
    const auto c = a.asDateTime() <=> b.asDateTime();
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Any other pair, including a number against text, is ordered by its text, compared
  // case-sensitively by UTF-16 code unit.
  return valueAsString(a).compare(valueAsString(b));
}

}  // namespace

void RemoteDataset::setIndexFieldNames(const QString& fields) {
  // Empty pieces between ";" are skipped, so "a;;b" gives two fields; each name is trimmed.
  indexFields_ = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& f : indexFields_) f = f.trimmed();
}

void RemoteDataset::applyIndex(ResultSet& rs) const {
  if (indexFields_.isEmpty()) return;
  std::vector<int> keys;
  // Every index field must exist in the result; otherwise DataError is raised before any row
  // moves.
  for (const QString& f : indexFields_) {
    const int ci = rs.columnIndex(f.toStdString());
    if (ci < 0) throw DataError(prefixed(QStringLiteral("Field '%1' not found").arg(f)));
    keys.push_back(ci);
  }
  // stable_sort keeps the server's order among rows that are equal on every key. The first key
  // that compares non-zero decides.
  std::stable_sort(rs.rows.begin(), rs.rows.end(), [&](const Row& x, const Row& y) {
    for (int ci : keys)
      if (const int c = compareForIndex(x[ci], y[ci])) return c < 0;
    return false;
  });
}

RemoteDataset::RemoteDataset(DataService* service, QString name, QObject* parent)
    : QObject(parent), service_(service), name_(std::move(name)) {
  setObjectName(name_);
}

QString RemoteDataset::prefixed(const QString& message) const {
  return name_.isEmpty() ? message : name_ + QStringLiteral(": ") + message;
}

void RemoteDataset::checkActive() const {
  if (!active()) throw DataError(prefixed(QStringLiteral("Cannot perform this operation on a closed dataset")));
}

void RemoteDataset::setCommandText(const QString& text) {
  // The lookahead stops ":parameter" or ":para_1" from counting as the marker; the match ignores
  // case.
  static const QRegularExpression marker(QStringLiteral(":para(?![A-Za-z0-9_])"),
                                         QRegularExpression::CaseInsensitiveOption);
  commandText_ = text;
  // The parameter list follows the text: cleared, and "para" made again when
  // the text names it.
  hasPara_ = marker.match(text).hasMatch();
  // Setting a statement drops the loaded parameter and the options, so setPara and setFileTransfer
  // must come after setCommandText.
  para_.reset();
  options_ = OpenOptions{};
}

void RemoteDataset::setPara(const QByteArray& bytes) {
  // Calling this before a setCommandText whose text names ":para" raises DataError.
  if (!hasPara_) throw DataError(prefixed(QStringLiteral("Parameter 'para' not found")));
  para_ = bytes;
}

void RemoteDataset::Open() {
  // Open on an open dataset does nothing; it does not reload. Close first to run the statement
  // again.
  if (active()) return;
  if (!service_) throw DataError(prefixed(QStringLiteral("No data service")));
  if (commandText_.trimmed().isEmpty()) throw DataError(prefixed(QStringLiteral("No SQL statement available")));
  // The text names ":para", but setPara has not been called since the text was set.
  if (hasPara_ && !para_) throw DataError(prefixed(QStringLiteral("No value for parameter 'para'")));
  Open(service_->open(commandText_, para_, name_, options_));
}

void RemoteDataset::Open(ResultSet rs) {
  if (active()) return;
  // A result with no columns raises DataError while the state is still Inactive, so the dataset
  // stays closed.
  if (rs.columns.empty()) throw DataError(prefixed(QStringLiteral("CommandText does not return a result set")));
  applyIndex(rs);
  data_ = std::move(rs);
  changes_.clear();
  state_ = State::Browse;
  // On an empty result cur_ is -1, so RecNo reads 0, and Bof and Eof are both true.
  cur_ = data_.rows.empty() ? -1 : 0;
  bof_ = true;
  eof_ = data_.rows.empty();
  emit rowsReset();
  emit afterOpen();
  // afterScroll is sent here directly, not through moveTo, so row handlers run even for an empty
  // result.
  emit afterScroll();
}

void RemoteDataset::Close() {
  if (!active()) return;
  // Rows posted but not applied are dropped with the rows, as on any reload;
  // windows that edit apply before they reopen.
  data_ = ResultSet{};
  changes_.clear();
  editBuffer_.clear();
  appending_ = false;
  state_ = State::Inactive;
  cur_ = -1;
  bof_ = eof_ = true;
  emit rowsReset();
  emit afterClose();
}

void RemoteDataset::Refresh() {
  checkActive();
  checkBrowse();
  // checkBrowse posts any pending edit, which may add to changes_. Refresh then refuses rather
  // than lose the posted rows.
  if (ChangeCount() > 0)
    throw DataError(prefixed(QStringLiteral("Cannot refresh while changes are waiting to be applied")));
  ResultSet rs = service_->open(commandText_, para_, name_, options_);
  if (rs.columns.empty()) throw DataError(prefixed(QStringLiteral("CommandText does not return a result set")));
  applyIndex(rs);
  const int keep = cur_;
  data_ = std::move(rs);
  const int n = RecordCount();
  // The old position is clamped into the new rows. With cur_ 7 and 5 rows, the cursor lands on
  // index 4 (record 5); with cur_ -1, it lands on index 0.
  cur_ = n == 0 ? -1 : std::min(std::max(keep, 0), n - 1);
  // Bof is true only at the first row. afterScroll is emitted even when the index did not change.
  bof_ = cur_ <= 0;
  eof_ = n == 0;
  emit rowsReset();
  emit afterScroll();
}

int RemoteDataset::RecordCount() const { return active() ? static_cast<int>(data_.rows.size()) : 0; }

void RemoteDataset::checkBrowse() {
  // Leaving a row always posts its edit; nothing is cancelled implicitly.
  if (state_ == State::Edit) Post();
}

void RemoteDataset::moveTo(int index, bool bof, bool eof) {
  // afterScroll goes out only on a real change of index, but the flags are updated either way.
  const bool moved = index != cur_;
  cur_ = index;
  bof_ = bof;
  eof_ = eof;
  if (moved) emit afterScroll();
}

void RemoteDataset::setRecNo(int n) {
  checkActive();
  // An out-of-range number returns before the post, so the pending edit stays in place.
  if (n < 1 || n > RecordCount()) return;
  checkBrowse();
  // The post may have dropped an appended row or reloaded the rows.
  if (n > RecordCount()) return;
  moveTo(n - 1, false, false);
}

void RemoteDataset::First() {
  checkActive();
  checkBrowse();
  // On an empty set, First returns without touching Bof or Eof.
  if (IsEmpty()) return;
  moveTo(0, true, false);
}

void RemoteDataset::Last() {
  checkActive();
  checkBrowse();
  if (IsEmpty()) return;
  moveTo(RecordCount() - 1, false, true);
}

int RemoteDataset::MoveBy(int distance) {
  checkActive();
  const int rows = RecordCount();
  // This is captured before checkBrowse, because posting an unchanged appended row drops it and
  // clears appending_.
  const bool fromAppended = appending_;
  checkBrowse();
  // An appended row left unchanged went, and with it one step back.
  if (fromAppended && RecordCount() == rows - 1 && distance < 0) return MoveBy(distance + 1) - 1;
  const int n = RecordCount();
  if (n == 0 || distance == 0) return 0;
  // target is computed before clamping. With 10 rows, cur_ 8 and distance 5, the cursor moves to
  // index 9, sets Eof and answers 1.
  const long target = static_cast<long>(cur_) + distance;
  if (target >= n) {
    const int moved = n - 1 - cur_;
    moveTo(n - 1, false, true);
    return moved;
  }
  // Moving before the first row lands on index 0 with Bof set and answers -cur_, for example -3
  // from index 3.
  if (target < 0) {
    const int moved = -cur_;
    moveTo(0, true, false);
    return moved;
  }
  moveTo(static_cast<int>(target), false, false);
  return distance;
}

bool RemoteDataset::Locate(const QString& keyFields, const QVariant& values, LocateOptions options) {
  checkActive();
  const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  QVariantList keys;
  // A list or string list gives one key per entry; any other variant is a single key.
  if (values.typeId() == QMetaType::QVariantList || values.typeId() == QMetaType::QStringList)
    keys = values.toList();
  else
    keys = QVariantList{values};
  if (names.isEmpty() || names.size() != keys.size())
    throw DataError(prefixed(QStringLiteral("Locate: %1 key fields for %2 values").arg(names.size()).arg(keys.size())));
  std::vector<size_t> columns;
  for (const QString& n : names) {
    const int c = data_.columnIndex(n.trimmed().toStdString());
    if (c < 0) throw DataError(prefixed(QStringLiteral("Field '") + n.trimmed() + QStringLiteral("' not found")));
    columns.push_back(static_cast<size_t>(c));
  }
  // The post comes after the names are checked, so a bad field name raises without posting the
  // edit.
  checkBrowse();
  // A linear scan from the first row; the first row on which every key matches wins, and Bof and
  // Eof are cleared.
  for (size_t r = 0; r < data_.rows.size(); ++r) {
    bool all = true;
    for (size_t k = 0; k < columns.size() && all; ++k)
      all = keyMatches(data_.rows[r][columns[k]], keys[static_cast<qsizetype>(k)], options);
    if (all) {
      moveTo(static_cast<int>(r), false, false);
      return true;
    }
  }
  return false;
}

const Row& RemoteDataset::currentRow() const {
  // While editing, the current row reads from the buffer, so fields show values not yet posted.
  if (state_ == State::Edit) return editBuffer_;
  return data_.rows[static_cast<size_t>(cur_)];
}

Field RemoteDataset::FieldByName(const QString& name) {
  checkActive();
  const int c = data_.columnIndex(name.toStdString());
  if (c < 0) throw DataError(prefixed(QStringLiteral("Field '") + name + QStringLiteral("' not found")));
  const auto ci = static_cast<size_t>(c);
  // With no current row, every field reads the shared NULL.
  const Value* v = cur_ >= 0 ? &currentRow()[ci] : &nullValue();
  return Field(&data_.columns[ci], c, v, this);
}

bool RemoteDataset::hasField(const QString& name) const { return data_.columnIndex(name.toStdString()) >= 0; }

RecordView RemoteDataset::record(int recNo) const { return RecordView(&data_, recNo - 1, name_); }

const Value& RemoteDataset::valueAt(int recNo, int column) const {
  // A record or column out of range reads NULL instead of failing.
  if (recNo < 1 || recNo > RecordCount() || column < 0 || column >= FieldCount()) return nullValue();
  // The row under edit is read from the buffer, so views show the unposted values.
  if (state_ == State::Edit && recNo - 1 == cur_) return editBuffer_[static_cast<size_t>(column)];
  return data_.rows[static_cast<size_t>(recNo - 1)][static_cast<size_t>(column)];
}

void RemoteDataset::Edit() {
  checkActive();
  if (readOnly_) throw DataError(prefixed(QStringLiteral("Cannot modify a read-only dataset")));
  // A second Edit keeps the buffer as it is.
  if (state_ == State::Edit) return;
  if (cur_ < 0) throw DataError(prefixed(QStringLiteral("No current record")));
  // The buffer starts as a copy of the row, so Cancel only has to clear it.
  editBuffer_ = data_.rows[static_cast<size_t>(cur_)];
  state_ = State::Edit;
}

void RemoteDataset::setFieldValue(int column, const Value& v) {
  checkActive();
  if (readOnly_) throw DataError(prefixed(QStringLiteral("Cannot modify a read-only dataset")));
  if (state_ != State::Edit) throw DataError(prefixed(QStringLiteral("Dataset not in edit or insert mode")));
  const auto c = static_cast<size_t>(column);
  // columns.at throws std::out_of_range for a bad column. The value passes through coerce with the
  // column's type and name before it is stored.
  const Column& col = data_.columns.at(c);
  editBuffer_[c] = coerce(v, col.type, QString::fromStdString(col.name));
  // rowChanged fires on every field set, so views repaint the row while it is being edited.
  emit rowChanged(cur_ + 1);
}

void RemoteDataset::Post() {
  checkActive();
  if (state_ != State::Edit) return;
  const auto r = static_cast<size_t>(cur_);
  if (appending_) {
    // An appended row posted equal to its empty start is dropped instead of kept.
    if (editBuffer_ == data_.rows[r]) {
      dropAppended();
      return;
    }
    // A posted appended row never enters changes_, so ApplyUpdates leaves it out.
    appending_ = false;
    data_.rows[r] = std::move(editBuffer_);
    editBuffer_.clear();
    state_ = State::Browse;
    emit rowChanged(cur_ + 1);
    emit afterPost();
    return;
  }
  auto it = changes_.find(r);
  // Only the first post of a row saves the server's copy. Later posts keep that copy, so changes
  // are always measured against what was read.
  if (it == changes_.end()) it = changes_.emplace(r, data_.rows[r]).first;
  data_.rows[r] = std::move(editBuffer_);
  editBuffer_.clear();
  // A row edited back to what the server has is not a change.
  if (data_.rows[r] == it->second) changes_.erase(it);
  state_ = State::Browse;
  emit rowChanged(cur_ + 1);
  emit afterPost();
}

void RemoteDataset::Cancel() {
  if (state_ != State::Edit) return;
  if (appending_) {
    // Cancelling an appended row removes it; views hear of that through rowDropped rather than
    // rowChanged.
    dropAppended();
    emit afterCancel();
    return;
  }
  editBuffer_.clear();
  state_ = State::Browse;
  emit rowChanged(cur_ + 1);
  emit afterCancel();
}

void RemoteDataset::Append() {
  checkActive();
  if (readOnly_) throw DataError(prefixed(QStringLiteral("Cannot modify a read-only dataset")));
  // Any pending edit is posted before the new row is added.
  checkBrowse();
  if (!active()) return;  // the post reloaded nothing back
  const int at = RecordCount();
  // Views are told before and after the row exists, with its 1-based number at + 1.
  emit rowAboutToBeAppended(at + 1);
  // The new row holds one default Value per column, the same as the NULL that nullValue answers.
  data_.rows.emplace_back(data_.columns.size());
  editBuffer_ = data_.rows.back();
  state_ = State::Edit;
  appending_ = true;
  emit rowAppended(at + 1);
  // Eof is set and Bof is not, because the new row is the last.
  moveTo(at, false, true);
}

void RemoteDataset::dropAppended() {
  // Browsing before the views hear of it: a view moving its cursor off the
  // row must not drop it a second time.
  editBuffer_.clear();
  appending_ = false;
  state_ = State::Browse;
  // recNo is the number of the appended row, which is always the last.
  const int recNo = RecordCount();
  emit rowAboutToBeDropped(recNo);
  data_.rows.pop_back();
  emit rowDropped(recNo);
  const int n = RecordCount();
  // The cursor goes to the new last row, with Bof set when one row or none is left. With no rows,
  // cur_ becomes -1.
  moveTo(n - 1, n <= 1, true);
}

int RemoteDataset::ApplyUpdates() {
  checkActive();
  checkBrowse();
  // With nothing posted, the service is not called and 0 is answered.
  if (changes_.empty()) return 0;
  UpdateBatch batch;
  batch.dataset = name_;
  batch.commandText = commandText_;
  batch.columns = data_.columns;
  // Rows go in index order. Each change carries only the columns that differ from the original,
  // plus the whole original row.
  for (const auto& [r, original] : changes_) {
    RowChange change;
    const Row& now = data_.rows[r];
    for (size_t c = 0; c < now.size(); ++c) {
      if (now[c] == original[c]) continue;
      change.names.push_back(data_.columns[c].name);
      change.values.push_back(now[c]);
    }
    change.original = original;
    batch.changes.push_back(std::move(change));
  }
  // If the service throws, the clear below is skipped, so the posted rows stay for another try.
  const int applied = service_->applyUpdates(batch);
  changes_.clear();
  return applied;
}

}  // namespace qzv::client
