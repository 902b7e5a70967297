#pragma once
// The client-side table every window uses: a statement run by the server
// through the data service, its rows held here, one current row.
//
// Reloading a list is Close, setCommandText, Open; Open moves to the first
// row. afterScroll is emitted on every change of the current row, and once
// after each Open even when the result is empty, so the windows' row rules
// always run for what is shown; a move that leaves the row where it was
// emits nothing.
//
// Record numbers are 1-based; RecNo() is 0 when the set is closed or empty.
// Eof/Bof: both true on an empty set; Bof after Open and First; Eof after
// Last or after Next on the last row. A "while (!Eof()) { ...; Next(); }"
// loop therefore visits every row once.

#include <map>
#include <optional>

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "client/data/data_service.h"
#include "client/data/field.h"

namespace qzv::client {

struct LocateOptions {
  bool caseInsensitive = false;
  // A text key matches a field whose text begins with it; other keys match
  // by value.
  bool partialKey = false;
};

class RemoteDataset : public QObject {
  Q_OBJECT

 public:
  enum class State { Inactive, Browse, Edit };

  RemoteDataset(DataService* service, QString name, QObject* parent = nullptr);

  QString name() const { return name_; }
  DataService* service() const { return service_; }

  // Statement and its one blob parameter.
  void setCommandText(const QString& text);
  QString CommandText() const { return commandText_; }
  bool hasParaParameter() const { return hasPara_; }
  // Client-side order of the rows: field names separated by ';', ascending,
  // applied at every open and refresh whatever order the server answers in
  // (rows equal on them keep the server's order). Empty: the server's order.
  void setIndexFieldNames(const QString& fields);
  QStringList IndexFieldNames() const { return indexFields_; }
  // Loads the blob parameter "para"; the text must name ":para".
  void setPara(const QByteArray& bytes);
  // The longer file deadline for the statement now set; the next
  // setCommandText drops it, so a shared scratch query goes back to the
  // ordinary deadline after a file.
  void setFileTransfer(bool on) { options_.fileTransfer = on; }

  // Raises DataError with the service's message when the server refuses, and
  // when the statement answers no result set. Does nothing when open.
  void Open();
  // Opens on rows of this statement that the caller fetched itself (a call
  // that waited its turn on a thread of its own).
  void Open(ResultSet fetched);
  void Close();
  bool Active() const { return state_ != State::Inactive; }
  // Runs the statement again, keeping the current record number where it
  // still exists (otherwise the last row).
  void Refresh();

  // Navigation.
  int RecNo() const { return active() && cur_ >= 0 ? cur_ + 1 : 0; }
  // Moves to record n; a number outside 1..RecordCount leaves the row.
  void setRecNo(int n);
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Answers how many rows it actually moved (negative backwards).
  int MoveBy(int distance);
  // keyFields: names separated by ';'; values: one per key field (a single
  // value may be given unwrapped). Moves to the first matching row and
  // answers true, or leaves the row and answers false.
  bool Locate(const QString& keyFields, const QVariant& values, LocateOptions options = {});

  // Fields of the current row (NULL values on an empty set).
  Field FieldByName(const QString& name);
  bool hasField(const QString& name) const;
  int FieldCount() const { return static_cast<int>(data_.columns.size()); }
  const std::vector<Column>& columns() const { return data_.columns; }
  // Any row, for painting and tables; recNo 1-based.
  RecordView record(int recNo) const;
  const Value& valueAt(int recNo, int column) const;

  // Editing (the writable datasets only).
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on) { readOnly_ = on; }
  State state() const { return state_; }
  void Edit();
  void Post();
  void Cancel();
  // A new, empty row after the last, in edit state (a grid's Down past its
  // last row). It is the client's own: cancelled, or posted or left while
  // unchanged, it goes again; posted with values it stays until the next
  // reload, for the afterPost handler to send with its own statement
  // (ApplyUpdates never sends it).
  void Append();
  // The current row is an appended one, not yet posted.
  bool appending() const { return appending_; }
  // Rows posted here and not yet applied to the server.
  int ChangeCount() const { return static_cast<int>(changes_.size()); }
  bool currentRowModified() const { return cur_ >= 0 && changes_.count(static_cast<size_t>(cur_)) > 0; }
  // Sends the posted rows (the changed columns of each) through the data
  // service; on success the posted state is cleared and the number of rows
  // written answered. On failure nothing is forgotten. Posts a pending edit
  // first.
  int ApplyUpdates();

  // Used by Field.
  void setFieldValue(int column, const Value& v);

 signals:
  void afterOpen();
  void afterClose();
  void afterScroll();
  void afterPost();
  void afterCancel();
  // The rows were replaced (open, close, refresh): views reload.
  void rowsReset();
  // Values of one row changed (edit, post, cancel).
  void rowChanged(int recNo);
  // An appended row comes or goes (recNo 1-based): views insert or remove
  // that one row.
  void rowAboutToBeAppended(int recNo);
  void rowAppended(int recNo);
  void rowAboutToBeDropped(int recNo);
  void rowDropped(int recNo);

 private:
  bool active() const { return state_ != State::Inactive; }
  void checkActive() const;
  void checkBrowse();  // posts a pending edit before a move
  void moveTo(int index, bool bof, bool eof);
  QString prefixed(const QString& message) const;
  const Row& currentRow() const;
  void applyIndex(ResultSet& rs) const;
  void dropAppended();

  DataService* service_;
  QString name_;
  QString commandText_;
  bool hasPara_ = false;
  std::optional<QByteArray> para_;
  OpenOptions options_;
  bool readOnly_ = false;
  QStringList indexFields_;

  State state_ = State::Inactive;
  ResultSet data_;
  int cur_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  Row editBuffer_;
  bool appending_ = false;
  // Row index -> the row as read from the server, for rows posted here.
  std::map<size_t, Row> changes_;
};

}  // namespace qzv::client
