#pragma once
// The research forms: small builders of their rows, moving values between a
// row and its boxes, and WorkForm, the posting the three work tabs share.
#include <functional>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "client/data/remote_dataset.h"
#include "client/research/form_posting.h"
#include "client/research/gui/research_context.h"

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

// The create button of a pick list: a plain "+", which every font has.
inline QToolButton* createButton(const char* name, const QString& toolTip) {
  auto* b = named(new QToolButton, name);
  b->setText(QStringLiteral("+"));
  QFont bold = b->font();
  bold.setBold(true);
  b->setFont(bold);
  b->setToolTip(toolTip);
  b->setEnabled(false);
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
// The foot of a details page: the topic's title beside its buttons, which
// wrap onto a second row on a narrow screen.
QHBoxLayout* footerRow(QLabel* title, const QList<QPushButton*>& buttons);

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
// What a box reads now, as a save would take it.
QString boxText(QWidget* box);

// The title row: the title box, the "Xong" box and the save button.
QHBoxLayout* titleRow(const char* titleName, QLineEdit*& title, const char* xongName, QCheckBox*& xong,
                      const char* postName, QToolButton*& post);
// A date's text box (with its hint) and its picker.
void dateBox(const char* boxName, QLineEdit*& box, const char* pickerName, QDateEdit*& picker);
// The two side by side, as one row of a form.
QHBoxLayout* dateRow(QLineEdit* box, QDateEdit* picker);

}  // namespace qzv::client::research::form

namespace qzv::client::research {

// The details form of a work list: the boxes that edit the current row,
// its "Xong" box and save button, its date pickers. What was typed is
// posted (the row's update statement) before the row moves in the list,
// before the list is reloaded and before any operation that refreshes the
// row; a refused post says why, and the typing stays on screen with the
// row where it was.
class WorkForm : public QObject {
  Q_OBJECT
 public:
  // `rows`: the work list; `list`: its grid (a click or key that would move
  // the row posts first).
  WorkForm(ResearchContext& ctx, WorkKind kind, RemoteDataset& rows, DataGrid* list, QObject* parent = nullptr);

  // Boxes that edit the row, and boxes (labels) that only show it.
  void setBoxes(std::vector<form::Bound> edited, std::vector<form::Bound> shown = {});
  void setSave(QCheckBox* xong, QToolButton* post);
  // A picker writes its date into `box` as dd/mm/yyyy (posted with the rest).
  void addPicker(QDateEdit* picker, QLineEdit* box, const QString& field);
  // Clicks on the tab bars above `page` post first too (leaving the tab).
  void guardTabsAbove(QWidget* page);

  // Fills the boxes from the current row and makes them editable or not.
  void show();
  bool filling() const { return filling_; }
  // The student whose list the boxes show.
  const QString& owner() const { return owner_; }
  // Something typed differs from the row shown.
  bool dirty() const;

  // Posts what was typed, if anything. True when nothing typed is waiting
  // any more; false when the post was refused (the student was told, unless
  // `tell` is false: nobody is there to read it).
  bool post(bool tell = true);
  // The save button: sends the row even when nothing was typed.
  bool save();
  // Writes the typed boxes and `change` together, sends, refreshes (a drop).
  bool saveWith(const std::function<void(RemoteDataset&)>& change);
  // The list again on its row, the grid not repainted meanwhile.
  void refresh();
  // The list reopened with `text` once what was typed is posted; false
  // (the list kept) when the post was refused.
  bool reopen(const QString& text);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool send(bool force, const std::function<void(RemoteDataset&)>& change, bool tell = true);
  bool sendOrThrow(bool force, const std::function<void(RemoteDataset&)>& change, bool tell);
  bool editable() const;

  ResearchContext& ctx_;
  WorkKind kind_;
  RemoteDataset& rows_;
  DataGrid* list_;
  std::vector<form::Bound> edited_, shown_;
  std::vector<QString> snapshot_;
  QCheckBox* xong_ = nullptr;
  bool xongShown_ = false;
  QToolButton* post_ = nullptr;
  std::vector<QDateEdit*> pickers_;
  // The student whose list the boxes show: typing is never sent under
  // another student's code.
  QString owner_;
  bool filling_ = false;
  bool posting_ = false;
  QWidget* page_ = nullptr;
  bool tabsGuarded_ = false;
};

}  // namespace qzv::client::research
