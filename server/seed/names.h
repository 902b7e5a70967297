#pragma once
// Vietnamese names and word lists for the demo university.

#include <string>
#include <vector>

#include "server/seed/random.h"

namespace qzv::seed {

struct PersonName {
  std::string hoLot, ten;
  bool female = false;
  std::string full() const { return hoLot + " " + ten; }
};

PersonName randomPerson(Random& r);

struct Place {
  std::string maTinh, tenTinh;
  std::vector<std::pair<std::string, std::string>> huyen;  // MaHuyen, TenHuyen
};
const std::vector<Place>& places();

const std::vector<std::pair<std::string, std::string>>& ethnicGroups();  // code, name
const std::vector<std::pair<std::string, std::string>>& religions();

}  // namespace qzv::seed
