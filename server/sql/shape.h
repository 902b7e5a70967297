#pragma once
// The shape of a batch: its tokens with every literal replaced by a typed
// slot. The server runs a client batch only when its shape is one the
// client really sends; the shapes are declared beside the catalog objects
// they use (catalog::ShapeDef).

#include <cstddef>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/sql/token.h"

namespace qzv::sql {

enum class SlotKind { Text, Number, Flag, Null };

struct Slot {
  SlotKind kind = SlotKind::Null;
  Value value;  // text without quotes; a number's digits as text; a flag
};

struct Shape {
  std::string key;  // tokens, lower-cased, one blank apart, literals as '?'
  std::vector<Slot> literals;
};

Shape shapeOf(const std::vector<Token>& tokens);

// True when a literal of kind `given` may stand where the declaration
// has `declared`: the same kind, or NULL anywhere.
bool slotAccepts(SlotKind declared, SlotKind given);

}  // namespace qzv::sql
