/*
 * Encodes a research drag's source kind as a short byte string under the research MIME type, and
 * reads it back. makeDragData and dragSourceOf both go through nameOf, so the two stay in step.
 */
#include "client/research/research_state.h"

#include <QMimeData>

namespace qzv::client::research {
namespace {

QByteArray nameOf(DragSource s) {
  switch (s) {
    case DragSource::Grid:
      return "grid";
    case DragSource::CodeBox:
      return "codebox";
    case DragSource::Tree:
      return "tree";
  }
  return {};
}

}  // namespace

QMimeData* makeDragData(DragSource source) {
  auto* data = new QMimeData;
  data->setData(kDragMimeType, nameOf(source));
  return data;
}

std::optional<DragSource> dragSourceOf(const QMimeData* data) {
  if (!data || !data->hasFormat(kDragMimeType)) return std::nullopt;
  const QByteArray kind = data->data(kDragMimeType);
  // Any other payload under the type, an empty one included, gives nullopt.
  for (DragSource s : {DragSource::Grid, DragSource::CodeBox, DragSource::Tree})
    if (kind == nameOf(s)) return s;
  return std::nullopt;
}

}  // namespace qzv::client::research
