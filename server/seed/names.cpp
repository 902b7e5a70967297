/*
 * Supplies Vietnamese word lists and a name generator for the people of the demo university.
 * randomPerson draws from the caller's Random, so the same generator state always yields the same
 * person. places, ethnicGroups and religions return function-local static tables of code and name
 * pairs. These are built on the first call and then shared by reference for the rest of the run.
 */
#include "server/seed/names.h"

namespace qzv::seed {
namespace {

const std::vector<std::string> kHo = {"Nguyễn", "Trần", "Lê",  "Phạm", "Hoàng", "Huỳnh", "Phan", "Vũ",
                                      "Võ",     "Đặng", "Bùi", "Đỗ",   "Hồ",    "Ngô",   "Dương", "Lý"};
const std::vector<std::string> kDemNam = {"Văn", "Hữu", "Đức", "Minh", "Quốc", "Thanh", "Công", "Gia", "Tuấn", "Đình"};
const std::vector<std::string> kDemNu = {"Thị", "Ngọc", "Thu", "Minh", "Thanh", "Kim", "Bảo", "Khánh", "Diệu", "Phương"};
const std::vector<std::string> kTenNam = {"An",   "Bình",  "Cường", "Dũng", "Hải",  "Hiếu", "Hoàng", "Hùng",
                                          "Huy",  "Khang", "Khoa",  "Long", "Minh", "Nam",  "Phúc",  "Quân",
                                          "Sơn",  "Tài",   "Thắng", "Trung", "Tuấn", "Việt", "Vinh",  "Đạt"};
const std::vector<std::string> kTenNu = {"Anh", "Chi",  "Dung",  "Giang", "Hà",    "Hạnh",  "Hằng", "Hoa",
                                         "Hương", "Lan", "Linh",  "Mai",   "My",    "Nga",   "Ngân", "Nhung",
                                         "Phương", "Quỳnh", "Thảo", "Trang", "Vy", "Yến", "Uyên", "Trâm"};

}  // namespace

// Draws happen in a fixed order: gender, then family name, then middle name, then given name.
// Reordering them would change every later draw from the same Random, and with it every seeded
// profile.
PersonName randomPerson(Random& r) {
  PersonName p;
  p.female = r.chance(0.5);
  // The middle-name list follows the drawn gender, so hoLot is a family name plus a gender-matched
  // middle name.
  p.hoLot = r.pick(kHo) + " " + r.pick(p.female ? kDemNu : kDemNam);
  p.ten = r.pick(p.female ? kTenNu : kTenNam);
  return p;
}

// Each entry is a province code and name with three district pairs; callers pick a province and
// then one of its districts.
const std::vector<Place>& places() {
  static const std::vector<Place> list = {
      {"01", "Hà Nội", {{"001", "Quận Ba Đình"}, {"002", "Quận Hoàn Kiếm"}, {"003", "Quận Cầu Giấy"}}},
      {"31", "Hải Phòng", {{"303", "Quận Hồng Bàng"}, {"304", "Quận Ngô Quyền"}, {"311", "Huyện Thủy Nguyên"}}},
      {"38", "Thanh Hóa", {{"380", "Thành phố Thanh Hóa"}, {"381", "Thị xã Bỉm Sơn"}, {"389", "Huyện Hoằng Hóa"}}},
      {"40", "Nghệ An", {{"412", "Thành phố Vinh"}, {"414", "Thị xã Cửa Lò"}, {"425", "Huyện Diễn Châu"}}},
      {"46", "Thừa Thiên Huế", {{"474", "Thành phố Huế"}, {"476", "Huyện Phong Điền"}, {"479", "Huyện Phú Vang"}}},
      {"48", "Đà Nẵng", {{"490", "Quận Liên Chiểu"}, {"491", "Quận Thanh Khê"}, {"492", "Quận Hải Châu"}}},
      {"56", "Khánh Hòa", {{"568", "Thành phố Nha Trang"}, {"569", "Thành phố Cam Ranh"}, {"572", "Huyện Vạn Ninh"}}},
      {"66", "Đắk Lắk", {{"643", "Thành phố Buôn Ma Thuột"}, {"645", "Huyện Ea H'leo"}, {"652", "Huyện Krông Pắc"}}},
      {"79", "Hồ Chí Minh", {{"760", "Quận 1"}, {"769", "Thành phố Thủ Đức"}, {"778", "Quận 7"}}},
      {"92", "Cần Thơ", {{"916", "Quận Ninh Kiều"}, {"917", "Quận Ô Môn"}, {"918", "Quận Bình Thuỷ"}}},
  };
  return list;
}

// Index 0 is the group that callers choose most of the time.
const std::vector<std::pair<std::string, std::string>>& ethnicGroups() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"01", "Kinh"}, {"02", "Tày"},  {"03", "Thái"},  {"04", "Mường"},  {"05", "Khmer"},
      {"06", "Hoa"},  {"07", "Nùng"}, {"08", "H'Mông"}, {"09", "Dao"},   {"10", "Gia Rai"}};
  return list;
}

// The "00" entry is the default religion code callers write; index 1 is the only other one they
// use.
const std::vector<std::pair<std::string, std::string>>& religions() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"00", "Không"}, {"01", "Phật giáo"}, {"02", "Công giáo"}, {"03", "Tin lành"}, {"04", "Cao Đài"},
      {"05", "Hòa Hảo"}};
  return list;
}

}  // namespace qzv::seed
