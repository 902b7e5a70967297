#pragma once
// What the grid tells a colour rule about the cell it is drawing, and the
// colour a rule answers. Kept free of widgets so that the rules are plain
// functions tested with tables.

#include <cstdint>
#include <optional>

namespace qzv::client {

struct CellState {
  bool selected = false;
  bool focused = false;

  // Anything but exactly {selected}: a selected and focused cell counts.
  bool notJustSelected() const { return !(selected && !focused); }
  bool notSelected() const { return !selected; }
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// How a cell's text is drawn, when a rule changes it.
struct CellText {
  std::optional<Rgb> colour;
  bool bold = false;
  bool operator==(const CellText&) const = default;
};

}  // namespace qzv::client
