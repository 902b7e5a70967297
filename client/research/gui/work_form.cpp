/*
 * Builds the rows of the research forms, moves values between a dataset row and its boxes, and
 * implements WorkForm, which posts typed values before the list's row can change. show() fills the
 * edited and shown boxes from the current row and snapshots the edited boxes' text, and dirty()
 * compares the boxes and the "Xong" box with that snapshot. post(), save() and saveWith() all go
 * through send(), which blocks re-entry and reports or swallows errors, and sendOrThrow(), which
 * decides whether to send, checks types, sends the statement, posts the row and refreshes. The
 * event filter watches the list, the edited boxes and the tab bars above the page, and while the
 * form is dirty it posts first, swallowing the event when the post is refused.
 */
#include "client/research/gui/work_form.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/app/gui/flow_layout.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/research/attachments.h"
#include "client/research/gui/research_widgets.h"

namespace qzv::client::research::form {
namespace {

// Column names are matched case-insensitively and the first match decides; a field with no column
// answers false.
bool isDate(RemoteDataset& ds, const QString& field) {
  for (const auto& c : ds.columns())
    if (QString::fromStdString(c.name).compare(field, Qt::CaseInsensitive) == 0) return c.type == ValueType::DateTime;
  return false;
}

}  // namespace

// The stretch factors 1 and 4 give the title a fifth of the row's spare width and the wrapping
// buttons the rest.
QHBoxLayout* footerRow(QLabel* title, const QList<QPushButton*>& buttons) {
  auto* h = new QHBoxLayout;
  title->setWordWrap(true);
  h->addWidget(title, 1);
  auto* flow = new FlowLayout;
  flow->setSpacing(4);
  for (QPushButton* b : buttons) flow->addWidget(b);
  h->addLayout(flow, 4);
  return h;
}

// The new load button, "Xong" box and post button are handed back through the reference parameters
// so the caller can keep them.
QHBoxLayout* listHead(const QString& title, const char* loadName, QPushButton*& load, const char* xongName,
                      QCheckBox*& xong, const char* postName, QToolButton*& post) {
  auto* h = new QHBoxLayout;
  auto* label = new QLabel(title);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  h->addWidget(label);
  load = button(loadName, QStringLiteral("Load..."));
  h->addWidget(load);
  h->addStretch(1);
  xong = named(new QCheckBox(QStringLiteral("Xong")), xongName);
  post = postButton(postName);
  h->addWidget(xong);
  h->addWidget(post);
  return h;
}

QAction* workListMenu(DataGrid* grid, QWidget* owner, QMenu*& menu, const QString& deleteCaption) {
  // Only column 2 gets red text with the flag set; every other column keeps the grid's own drawing
  // (nullopt).
  grid->setTextHook([](const RecordView&, int, int column, CellState) -> std::optional<CellText> {
    if (column == 2) return CellText{Rgb{255, 0, 0}, true};
    return std::nullopt;
  });
  // With a custom policy the grid emits customContextMenuRequested instead of showing a menu of
  // its own; the caller pops up the returned menu.
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  menu = new QMenu(owner);
  return menu->addAction(deleteCaption);
}

QHBoxLayout* budgetRow(const char* nnName, QLineEdit*& nn, const char* otherName, QLineEdit*& other, QLabel* total) {
  auto* h = new QHBoxLayout;
  nn = named(new QLineEdit, nnName);
  other = named(new QLineEdit, otherName);
  if (total) h->addWidget(total);
  h->addWidget(new QLabel(QStringLiteral("Nguồn Nhà nước: ")));
  h->addWidget(nn);
  h->addWidget(new QLabel(QStringLiteral("Các nguồn khác: ")));
  h->addWidget(other);
  h->addStretch(1);
  return h;
}

QHBoxLayout* kindRow(const char* comboName, QComboBox*& combo, const char* labelName, QLabel*& label) {
  auto* h = new QHBoxLayout;
  combo = named(new QComboBox, comboName);
  // The empty first entry is what show() falls back to when a row's kind is not in the list.
  combo->addItems({QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  label = named(new QLabel, labelName);
  h->addWidget(combo);
  h->addWidget(label, 1);
  return h;
}

QVBoxLayout* fieldRow(const char* boxName, FieldCodeBox*& box, const char* labelName, QLabel*& label) {
  auto* v = new QVBoxLayout;
  box = named(new FieldCodeBox, boxName);
  box->setMaximumWidth(80);
  label = named(new QLabel, labelName);
  label->setAlignment(Qt::AlignCenter);
  v->addWidget(box);
  v->addWidget(label);
  return v;
}

void show(RemoteDataset& ds, const std::vector<Bound>& boxes) {
  for (const Bound& b : boxes) {
    // Date columns show as dd/MM/yyyy and everything else as plain text; an inactive or empty
    // dataset gives empty text for every box.
    const QString value = isDate(ds, b.field) ? dateText(ds, b.field) : text(ds, b.field);
    if (auto* e = qobject_cast<QLineEdit*>(b.box))
      e->setText(value);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(b.box))
      m->setPlainText(value);
    else if (auto* c = qobject_cast<QComboBox*>(b.box)) {
      // A value not found, including an empty one, selects index 0.
      const int i = c->findText(value);
      c->setCurrentIndex(i < 0 ? 0 : i);
    } else if (auto* l = qobject_cast<QLabel*>(b.box))
      l->setText(value);
  }
}

// Only line edits, memos and combos write; an empty or blank text clears the field rather than
// storing spaces.
void write(RemoteDataset& ds, const std::vector<Bound>& boxes) {
  for (const Bound& b : boxes) {
    QString value;
    if (auto* e = qobject_cast<QLineEdit*>(b.box))
      value = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(b.box))
      value = m->toPlainText();
    else if (auto* c = qobject_cast<QComboBox*>(b.box))
      value = c->currentText();
    else
      continue;  // labels show, they do not write
    // For example, a maxLength of 500 with 620 characters typed stores only the first 500.
    if (b.maxLength > 0) value = value.left(b.maxLength);
    setText(ds, b.field, value);
  }
}

// Reads the same three widget kinds as write(), so dirty() compares exactly what a save would
// store.
QString boxText(QWidget* box) {
  if (auto* e = qobject_cast<QLineEdit*>(box)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(box)) return m->toPlainText();
  if (auto* c = qobject_cast<QComboBox*>(box)) return c->currentText();
  return {};
}

QHBoxLayout* titleRow(const char* titleName, QLineEdit*& title, const char* xongName, QCheckBox*& xong,
                      const char* postName, QToolButton*& post) {
  auto* h = new QHBoxLayout;
  title = named(new QLineEdit, titleName);
  xong = named(new QCheckBox(QStringLiteral("Xong")), xongName);
  post = postButton(postName);
  h->addWidget(title, 1);
  h->addWidget(xong);
  h->addWidget(post);
  return h;
}

void dateBox(const char* boxName, QLineEdit*& box, const char* pickerName, QDateEdit*& picker) {
  box = named(new QLineEdit, boxName);
  // A hint, not a placeholder: a date box is narrower than the sentence.
  box->setToolTip(QStringLiteral("Lấy 01 nếu không có ngày"));
  // A whole date always shows, however the row is squeezed.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
  picker = datePicker(pickerName);
}

QHBoxLayout* dateRow(QLineEdit* box, QDateEdit* picker) {
  auto* h = new QHBoxLayout;
  box->setMaximumWidth(110);
  h->addWidget(box);
  h->addWidget(picker);
  h->addStretch(1);
  return h;
}

// Labels are left alone; combos are disabled instead, as they have no read-only mode.
void setEditable(const std::vector<Bound>& boxes, bool editable) {
  for (const Bound& b : boxes) {
    if (auto* e = qobject_cast<QLineEdit*>(b.box))
      e->setReadOnly(!editable);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(b.box))
      m->setReadOnly(!editable);
    else if (qobject_cast<QComboBox*>(b.box))
      b.box->setEnabled(editable);
  }
}

}  // namespace qzv::client::research::form

namespace qzv::client::research {

using form::Bound;

// Keys reach the grid itself and mouse events reach its viewport, so both are filtered.
WorkForm::WorkForm(ResearchContext& ctx, WorkKind kind, RemoteDataset& rows, DataGrid* list, QObject* parent)
    : QObject(parent), ctx_(ctx), kind_(kind), rows_(rows), list_(list) {
  if (list_) {
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
  }
}

void WorkForm::setBoxes(std::vector<Bound> edited, std::vector<Bound> shown) {
  edited_ = std::move(edited);
  shown_ = std::move(shown);
  // Only edited boxes are filtered: Escape must reach them, and the filter lets clicks in them
  // pass.
  for (const Bound& b : edited_) b.box->installEventFilter(this);
}

void WorkForm::setSave(QCheckBox* xong, QToolButton* post) {
  xong_ = xong;
  post_ = post;
}

void WorkForm::addPicker(QDateEdit* picker, QLineEdit* box, const QString& field) {
  pickers_.push_back(picker);
  picker->setProperty("qzvField", field);
  // Changes made while show() sets the pickers from the row (filling_) or while the row cannot be
  // edited do not retype the box.
  connect(picker, &QDateEdit::dateChanged, this, [this, picker, box] {
    if (filling_ || !editable()) return;
    box->setText(picker->date().toString(QStringLiteral("dd/MM/yyyy")));
  });
}

void WorkForm::guardTabsAbove(QWidget* page) {
  page_ = page;
  page_->installEventFilter(this);
}

// A row can be edited only when the dataset is open, has a current row and is not read-only.
bool WorkForm::editable() const { return rows_.Active() && !rows_.IsEmpty() && !rows_.ReadOnly(); }

void WorkForm::show() {
  filling_ = true;
  // The guard clears filling_ on every exit, a throw included.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{filling_};
  const bool any = rows_.Active() && !rows_.IsEmpty();
  form::show(rows_, edited_);
  form::show(rows_, shown_);
  // The snapshot keeps the order of edited_; dirty() pairs them by index.
  snapshot_.clear();
  for (const Bound& b : edited_) snapshot_.push_back(form::boxText(b.box));
  xongShown_ = form::flag(rows_, "Xong");
  if (xong_) xong_->setChecked(xongShown_);
  // The calendars open on the row's dates.
  for (QDateEdit* picker : pickers_) {
    const QString field = picker->property("qzvField").toString();
    // A null date leaves the picker where it was, today's date if it was never set.
    if (any && !rows_.FieldByName(field).IsNull()) picker->setDate(rows_.FieldByName(field).AsDateTime().date());
  }
  // The owner is taken when the boxes are filled, so a later change of student is seen as a
  // different owner.
  owner_ = ctx_.MaSV();
  const bool on = editable();
  form::setEditable(edited_, on);
  for (QWidget* w : pickers_) w->setEnabled(on);
  if (xong_) xong_->setEnabled(on);
  if (post_) post_->setEnabled(on);
}

bool WorkForm::dirty() const {
  // Before the first show() the snapshot is empty and the form reads as clean.
  if (snapshot_.size() != edited_.size()) return false;
  std::vector<BoxText> boxes;
  for (size_t i = 0; i < edited_.size(); ++i)
    boxes.push_back({snapshot_[i], form::boxText(edited_[i].box), edited_[i].maxLength});
  // Toggling "Xong" alone also counts as typing.
  return formDirty(boxes) || (xong_ && xong_->isChecked() != xongShown_);
}

bool WorkForm::post(bool tell) { return send(false, {}, tell); }
bool WorkForm::save() { return send(true, {}); }
bool WorkForm::saveWith(const std::function<void(RemoteDataset&)>& change) { return send(true, change); }

bool WorkForm::send(bool force, const std::function<void(RemoteDataset&)>& change, bool tell) {
  // A post started while another is running, for example from an event during a message box, is
  // refused at once.
  if (posting_) return false;
  posting_ = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{posting_};
  bool ok = false;
  // With `tell`, errors go to ctx_.guarded to be reported; otherwise only std::exception is caught
  // and silently gives false.
  if (tell) {
    ctx_.guarded([&] { ok = sendOrThrow(force, change, tell); });
  } else {
    try {
      ok = sendOrThrow(force, change, tell);
    } catch (const std::exception&) {
    }
  }
  return ok;
}

bool WorkForm::sendOrThrow(bool force, const std::function<void(RemoteDataset&)>& change, bool tell) {
  const bool any = rows_.Active() && !rows_.IsEmpty();
  // Nothing and OtherStudent both answer true: nothing is left waiting, and typing is never sent
  // under another student's code.
  switch (postStep(dirty(), force, any, rows_.ReadOnly(), owner_ == ctx_.MaSV())) {
    case PostStep::Nothing:
    case PostStep::OtherStudent:
      return true;
    case PostStep::Locked:
      if (tell) ctx_.dialogs.message(kLockedNotSaved);
      return false;
    case PostStep::Send:
      break;
  }
  // A value the field cannot take is refused before anything is sent.
  for (const Bound& b : edited_) {
    ValueType type = ValueType::Null;
    // A field without a column keeps the Null type for the check.
    for (const auto& c : rows_.columns())
      if (QString::fromStdString(c.name).compare(b.field, Qt::CaseInsensitive) == 0) type = c.type;
    if (auto problem = typedValueProblem(type, form::boxText(b.box))) {
      if (tell) {
        ctx_.dialogs.message(*problem);
        b.box->setFocus();
      }
      return false;
    }
  }
  // The statement is made from the row being edited and sent before the
  // row takes the values: a refusal leaves the row as the server has it
  // and the typing in the boxes, still to be posted.
  rows_.Edit();
  try {
    form::write(rows_, edited_);
    if (xong_) rows_.FieldByName(QStringLiteral("Xong")).setAsBoolean(xong_->isChecked());
    if (change) change(rows_);
    research::reopen(ctx_.Q, postStatement(kind_, rows_, owner_));
  } catch (...) {
    // The row drops the written values, and the rethrow lets send() report the refusal.
    rows_.Cancel();
    throw;
  }
  // The row takes the values only after the server accepted the statement; refresh() then reloads
  // the list on that row.
  rows_.Post();
  refresh();
  return true;
}

void WorkForm::refresh() {
  // Repainting is switched back on whether the refresh succeeds or throws.
  if (list_) list_->setUpdatesEnabled(false);
  try {
    refreshInPlace(rows_);
  } catch (...) {
    if (list_) list_->setUpdatesEnabled(true);
    throw;
  }
  if (list_) list_->setUpdatesEnabled(true);
}

bool WorkForm::reopen(const QString& text) {
  // A refused post keeps the list as it is, with the typing still in the boxes.
  if (!post()) return false;
  research::reopen(rows_, text);
  return true;
}

bool WorkForm::eventFilter(QObject* o, QEvent* e) {
  // The page shown for the first time: the tab bars above it are known.
  if (o == page_ && e->type() == QEvent::Show && !tabsGuarded_) {
    // The flag makes this happen once, so no tab bar gets the filter twice; every QTabWidget among
    // the page's ancestors is covered.
    tabsGuarded_ = true;
    for (QWidget* w = page_->parentWidget(); w; w = w->parentWidget())
      if (auto* tabs = qobject_cast<QTabWidget*>(w)) tabs->tabBar()->installEventFilter(this);
    // The show event itself goes on.
    return false;
  }
  const auto type = e->type();
  // Escape in a box drops what was typed: the row as the server has it.
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && dirty())
    for (const Bound& b : edited_)
      if (o == b.box) {
        // Refilling from the row throws the typing away, and the Escape is consumed.
        show();
        return true;
      }
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  const bool key = type == QEvent::KeyPress;
  const bool drag = type == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton;
  if (!press && !key && !drag) return false;
  // A clean form lets every event through.
  if (!dirty()) return false;
  // Dragging over the list while a refused post is on screen moves nothing.
  if (drag) return o == (list_ ? list_->viewport() : nullptr);
  // A click or key on the list posts first; a refused post swallows the event so the current row
  // stays.
  if (list_ && (o == list_ || o == list_->viewport())) return !post();
  for (const Bound& b : edited_)
    if (o == b.box) return false;
  if (qobject_cast<QTabBar*>(o)) {
    if (key) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      // Only the keys that switch tabs post first; any other key on a tab bar passes.
      if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Home && k != Qt::Key_End) return false;
    }
    return !post();
  }
  // Other watched objects, such as the page itself, are let through.
  return false;
}

}  // namespace qzv::client::research
