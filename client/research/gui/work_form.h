#pragma once
// Small builders of the proposal and acceptance forms, and moving values
// between a row and its boxes.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "client/data/remote_dataset.h"

class QAction;
class QComboBox;
class QMenu;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qzv::client {
class DataGrid;
}

namespace qzv::client::research {
class FieldCodeBox;
}

namespace qzv::client::research::form {

template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

inline QPushButton* button(const char* name, const QString& caption) {
  return named(new QPushButton(caption), name);
}

inline QToolButton* postButton(const char* name) {
  auto* b = named(new QToolButton, name);
  b->setText(QStringLiteral("✔"));
  b->setToolTip(QStringLiteral("Lưu"));
  return b;
}

inline QPlainTextEdit* memo(const char* name, int maxHeight = 70) {
  auto* m = named(new QPlainTextEdit, name);
  m->setMaximumHeight(maxHeight);
  return m;
}

inline QDateEdit* datePicker(const char* name) {
  auto* d = named(new QDateEdit, name);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setToolTip(QStringLiteral("01 nếu không có ngày"));
  d->setDate(QDate::currentDate());
  return d;
}

// The head of a work list: its title in bold, "Load..." and, at the right
// end, the "Xong" box with its save button.
QHBoxLayout* listHead(const QString& title, const char* loadName, QPushButton*& load, const char* xongName,
                      QCheckBox*& xong, const char* postName, QToolButton*& post);

// A work list's catalogue column in bold red, and its context menu (owned
// by `owner`) with the one delete entry, which is returned.
QAction* workListMenu(DataGrid* grid, QWidget* owner, QMenu*& menu, const QString& deleteCaption);

// The rows every research form has, each tab naming its own boxes:
// the two budget sources (after the total, when the form shows one),
QHBoxLayout* budgetRow(const char* nnName, QLineEdit*& nn, const char* otherName, QLineEdit*& other,
                       QLabel* total = nullptr);
// the kind of research with its name,
QHBoxLayout* kindRow(const char* comboName, QComboBox*& combo, const char* labelName, QLabel*& label);
// and the field-of-science code box (a drop target) over its name.
QVBoxLayout* fieldRow(const char* boxName, FieldCodeBox*& box, const char* labelName, QLabel*& label);

// Text typed into a field: empty clears it.
inline void setText(RemoteDataset& ds, const QString& field, const QString& text) {
  Field f = ds.FieldByName(field);
  if (text.trimmed().isEmpty())
    f.Clear();
  else
    f.setAsString(text);
}

inline QString text(RemoteDataset& ds, const QString& field) {
  if (!ds.Active() || ds.IsEmpty()) return {};
  Field f = ds.FieldByName(field);
  return f.IsNull() ? QString() : f.AsString();
}

inline QString dateText(RemoteDataset& ds, const QString& field) {
  if (!ds.Active() || ds.IsEmpty()) return {};
  Field f = ds.FieldByName(field);
  return f.IsNull() ? QString() : f.AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

// A yes/no field; a list without it (a project has no HetHan1) answers no.
inline bool flag(RemoteDataset& ds, const char* field) {
  const QString name = QString::fromLatin1(field);
  return ds.Active() && !ds.IsEmpty() && ds.hasField(name) && ds.FieldByName(name).AsBoolean();
}

// A box and the field it shows.
struct Bound {
  QWidget* box;
  QString field;
  int maxLength = 0;  // memos: characters kept when saved (0: all)
};

void show(RemoteDataset& ds, const std::vector<Bound>& boxes);
void write(RemoteDataset& ds, const std::vector<Bound>& boxes);
void setEditable(const std::vector<Bound>& boxes, bool editable);

}  // namespace qzv::client::research::form
