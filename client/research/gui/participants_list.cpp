/*
 * Builds the participants list and the grid and memo it uses to take drops. The grid checks each
 * drag with participantsAccept and only emits `dropped`. The owning tab then calls drop(), which
 * asks the server through ctx_.Q to add the person found in ctx_.TSinhVien and reopens T. A posted
 * row emits `posted`; the owner answers it by calling saveCurrent, which sends the row's numbers
 * and hands back the server's (Err, NoiDung). setLocked switches T to read-only and disables the
 * post button together.
 */
#include "client/research/gui/participants_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/research/attachments.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/rules.h"
#include "client/research/work_rules.h"
#include "client/research/work_statements.h"

namespace qzv::client::research {
namespace {

// Columns a student cannot type into (the name, the role's name).
class ReadOnlyColumn : public DataGridDelegate {
 public:
  using DataGridDelegate::DataGridDelegate;
  // No editor is ever created, so even with AnyKeyPressed among the edit triggers these cells
  // cannot be typed into.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

const Rgb kPaleYellow{255, 255, 204};

}  // namespace

// The flags are set on both the widget and its viewport because an item view receives drag events
// on its viewport.
ParticipantsGrid::ParticipantsGrid(QWidget* parent) : DataGrid(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

// Enter and move run the same test, so the cursor shows the same answer across the whole grid; the
// drop tests a third time.
void ParticipantsGrid::dragEnterEvent(QDragEnterEvent* e) {
  if (participantsAccept(dragSourceOf(e->mimeData())))
    e->acceptProposedAction();
  else
    e->ignore();
}

void ParticipantsGrid::dragMoveEvent(QDragMoveEvent* e) {
  if (participantsAccept(dragSourceOf(e->mimeData())))
    e->acceptProposedAction();
  else
    e->ignore();
}

// The grid adds nothing itself: the source goes to whoever listens, and the owner decides through
// drop().
void ParticipantsGrid::dropEvent(QDropEvent* e) {
  const auto source = dragSourceOf(e->mimeData());
  if (!participantsAccept(source)) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  emit dropped(source);
}

// Press and release are both swallowed, so DataGrid never sees a Down key and neither moves nor
// appends.
void ParticipantsGrid::keyPressEvent(QKeyEvent* e) {
  if (swallowDownArrow && e->key() == Qt::Key_Down) {
    e->accept();
    return;
  }
  // Past the last row: a new, empty one (dropped again if left unchanged).
  RemoteDataset* ds = datasetModel() ? datasetModel()->dataset() : nullptr;
  // Append only for a plain Down on the last row of an open, writable, non-empty list that is not
  // already appending, e.g. RecNo 5 of RecordCount 5; Down on an empty list never creates a first
  // row.
  if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && ds && ds->Active() && !ds->ReadOnly() &&
      !ds->IsEmpty() && !ds->appending() && ds->RecNo() == ds->RecordCount()) {
    e->accept();
    ds->Append();
    return;
  }
  DataGrid::keyPressEvent(e);
}

void ParticipantsGrid::keyReleaseEvent(QKeyEvent* e) {
  if (swallowDownArrow && e->key() == Qt::Key_Down) {
    e->accept();
    return;
  }
  DataGrid::keyReleaseEvent(e);
}

// Unlike the grid, the memo takes any drag without looking at its source.
MemberMemo::MemberMemo(QWidget* parent) : QPlainTextEdit(parent) { setAcceptDrops(true); }

void MemberMemo::dragEnterEvent(QDragEnterEvent* e) { e->acceptProposedAction(); }
void MemberMemo::dragMoveEvent(QDragMoveEvent* e) { e->acceptProposedAction(); }
void MemberMemo::dropEvent(QDropEvent* e) {
  // Nothing of the drag is pasted: the server writes the text.
  e->acceptProposedAction();
  emit dropped();
}

// T is bound to ctx.data under `datasetName`; `gridName` prefixes the object names of the post
// button and the unit box.
ParticipantsList::ParticipantsList(ResearchContext& ctx, const QString& datasetName, const char* gridName,
                                   bool withPeriods, QWidget* parent)
    : QWidget(parent), T(&ctx.data, datasetName), ctx_(ctx) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* h = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("6. THAM GIA ĐỀ TÀI"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  h->addWidget(title);
  h->addStretch(1);
  BPost = new QToolButton;
  BPost->setObjectName(QString::fromLatin1(gridName) + QStringLiteral("Post"));
  BPost->setText(QStringLiteral("✔"));
  BPost->setToolTip(QStringLiteral("Lưu"));
  h->addWidget(BPost);
  v->addLayout(h);

  grid = new ParticipantsGrid;
  grid->setObjectName(QString::fromLatin1(gridName));
  // Column indices: 0 STT, 1 HoTen, then SoTiet at 2 only with periods, then LoaiThamGia at 3
  // (with periods) or 2 (without).
  std::vector<GridColumn> columns = {{QStringLiteral("STT"), QStringLiteral("Loại"), 40},
                                     {QStringLiteral("HoTen"), QStringLiteral("Họ tên"), 170}};
  if (withPeriods) columns.push_back({QStringLiteral("SoTiet"), QStringLiteral("Tiết"), 45});
  columns.push_back({QStringLiteral("LoaiThamGia"), QStringLiteral("Tham gia"), 120});
  grid->setDataset(&T, columns);
  // The name column is pale yellow unless it is selected in an unfocused grid; every other cell
  // takes the shared research colours.
  grid->setColourRule([](const RecordView&, int recNo, int column, CellState state) -> std::optional<Rgb> {
    if (column == 1 && !(state.selected && !state.focused)) return kPaleYellow;
    return researchCellColour(recNo, state);
  });
  grid->setItemDelegateForColumn(1, new ReadOnlyColumn(grid));
  // The role's name column, whose index moves with the optional "Tiết" column.
  grid->setItemDelegateForColumn(withPeriods ? 3 : 2, new ReadOnlyColumn(grid));
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  Popup = new QMenu(this);
  MXoaThanhVien = Popup->addAction(QStringLiteral("Xóa thành viên"));
  v->addWidget(grid, 1);

  auto* unit = new QHBoxLayout;
  unit->addWidget(new QLabel(QStringLiteral("Đơn vị: ")));
  EMaDV = new FieldCodeBox;
  EMaDV->setObjectName(QString::fromLatin1(gridName) + QStringLiteral("MaDV"));
  EMaDV->setMaximumWidth(80);
  LTenDonVi = new QLabel;
  unit->addWidget(EMaDV);
  unit->addWidget(LTenDonVi, 1);
  v->addLayout(unit);

  auto g = [this](std::function<void()> fn) { return [this, fn] { ctx_.guarded(fn); }; };
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { Popup->popup(grid->viewport()->mapToGlobal(p)); });
  connect(MXoaThanhVien, &QAction::triggered, this, g([this] { removeCurrent(); }));
  // Posts only a row in Edit state; in any other state the click does nothing.
  connect(BPost, &QToolButton::clicked, this, g([this] {
            if (T.Active() && T.state() == RemoteDataset::State::Edit) T.Post();
          }));
  // afterPost fires for the button and for leaving an edited row alike, so both reach the owner as
  // `posted`.
  connect(&T, &RemoteDataset::afterPost, this, g([this] { emit posted(); }));
  // The unit box acts only on a unit drag, which no source of this window starts.
}

void ParticipantsList::open(const QString& key) { reopen(T, sql::participants(key)); }

void ParticipantsList::drop(std::optional<DragSource> source, bool locked, const QString& key) {
  if (!participantsDropAdds(source, locked)) return;
  // Before any search there is no result to read: that fails, nothing is added.
  const QString person = ctx_.TSinhVien.FieldByName(QStringLiteral("MaSV")).AsString();
  reopen(ctx_.Q, sql::addParticipant(key, person, ctx_.MaSV()));
  // The list is reopened so the added row comes from the server.
  open(key);
}

void ParticipantsList::removeCurrent() {
  if (!T.Active() || T.IsEmpty() || T.ReadOnly()) return;
  // A new row the server never had just goes.
  if (T.appending()) {
    T.Cancel();
    return;
  }
  // The server deletes by the row's ID, then T is refreshed by rerunning its own statement.
  reopen(ctx_.Q, sql::removeParticipant(T.FieldByName(QStringLiteral("ID")).AsString()));
  reopen(T, T.CommandText());
}

std::pair<int, QString> ParticipantsList::saveCurrent() {
  // Null fields are sent as empty strings.
  auto text = [this](const char* f) {
    Field x = T.FieldByName(QString::fromLatin1(f));
    return x.IsNull() ? QString() : x.AsString();
  };
  reopen(ctx_.Q, sql::saveParticipant(text("ID"), text("STT"), text("SoTiet"), ctx_.MaSV()));
  int err = 0;
  QString noiDung;
  // With no answer row the result stays {0, empty}, which the owner treats as no error.
  if (ctx_.Q.Active() && !ctx_.Q.IsEmpty()) {
    err = static_cast<int>(ctx_.Q.FieldByName(QStringLiteral("Err")).AsInteger());
    noiDung = ctx_.Q.FieldByName(QStringLiteral("NoiDung")).AsString();
  }
  return {err, noiDung};
}

void ParticipantsList::setLocked(bool locked) {
  T.setReadOnly(locked);
  BPost->setEnabled(!locked);
}

void ParticipantsList::showUnit(const QString& maDV, const QString& tenDonVi) {
  EMaDV->setText(maDV);
  LTenDonVi->setText(tenDonVi);
}

}  // namespace qzv::client::research
