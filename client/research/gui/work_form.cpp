#include "client/research/gui/work_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "client/data/gui/data_grid.h"
#include "client/research/gui/research_widgets.h"

namespace qzv::client::research::form {
namespace {

bool isDate(RemoteDataset& ds, const QString& field) {
  for (const auto& c : ds.columns())
    if (QString::fromStdString(c.name).compare(field, Qt::CaseInsensitive) == 0) return c.type == ValueType::DateTime;
  return false;
}

}  // namespace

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
  grid->setTextHook([](const RecordView&, int, int column, CellState) -> std::optional<CellText> {
    if (column == 2) return CellText{Rgb{255, 0, 0}, true};
    return std::nullopt;
  });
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
    const QString value = isDate(ds, b.field) ? dateText(ds, b.field) : text(ds, b.field);
    if (auto* e = qobject_cast<QLineEdit*>(b.box))
      e->setText(value);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(b.box))
      m->setPlainText(value);
    else if (auto* c = qobject_cast<QComboBox*>(b.box)) {
      const int i = c->findText(value);
      c->setCurrentIndex(i < 0 ? 0 : i);
    } else if (auto* l = qobject_cast<QLabel*>(b.box))
      l->setText(value);
  }
}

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
    if (b.maxLength > 0) value = value.left(b.maxLength);
    setText(ds, b.field, value);
  }
}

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
