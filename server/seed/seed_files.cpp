// Files of the demo: 4x6 photos (packed bitmaps), the approved student's
// signed profile PDF, a learning-material file and a short guidance video,
// so that every file button of the profile, syllabus and help tabs does
// something.
#include <cstdio>
#include <string>

#include "common/pack.h"
#include "server/seed/bulk_insert.h"
#include "server/seed/values.h"
#include "server/seed/world.h"
#include "server/store/dialect.h"
#include "server/store/stored_file.h"

namespace qzv::seed {

using namespace values;

namespace {

void le(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit bitmap of a head-and-shoulders outline on a plain background;
// `tone` varies the colours from one student to the next.
std::string portrait(int tone) {
  const int w = 120, h = 160, row = (w * 3 + 3) / 4 * 4;
  std::string out = "BM";
  le(out, static_cast<uint32_t>(54 + row * h), 4);
  le(out, 0, 4);
  le(out, 54, 4);
  le(out, 40, 4);
  le(out, w, 4);
  le(out, h, 4);
  le(out, 1, 2);
  le(out, 24, 2);
  le(out, 0, 4);
  le(out, static_cast<uint32_t>(row * h), 4);
  le(out, 2835, 4);
  le(out, 2835, 4);
  le(out, 0, 4);
  le(out, 0, 4);
  const unsigned char bg[3] = {static_cast<unsigned char>(230 - tone * 9), 200, 150};  // B, G, R
  const unsigned char skin[3] = {150, 185, 225};
  const unsigned char coat[3] = {static_cast<unsigned char>(60 + tone * 12), 50, 40};
  for (int y = 0; y < h; ++y) {  // bottom row first
    const int top = h - 1 - y;
    std::string line;
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = top - 58;
      const bool head = dx * dx * 100 / (28 * 28) + dy * dy * 100 / (36 * 36) <= 100;
      const bool body = top > 100 && dx * dx < (top - 70) * (top - 70) * 2;
      const unsigned char* c = head ? skin : body ? coat : bg;
      line.append(reinterpret_cast<const char*>(c), 3);
    }
    line.resize(static_cast<size_t>(row), '\0');
    out += line;
  }
  return out;
}

// A one-page PDF with a line of text (standard font, ASCII).
std::string onePagePdf(const std::string& line) {
  std::string body = "BT /F1 18 Tf 72 760 Td (" + line + ") Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
    out += buf;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void fourcc(std::string& out, const char* f) { out.append(f, 4); }

// A short uncompressed video (AVI, 24-bit frames, 10 per second, 4 s): a
// bar sweeping across a changing background. The viewer starts at 2 s.
std::string shortVideo() {
  const int w = 64, h = 48, frames = 40, fps = 10, frameBytes = w * h * 3;
  std::string movi;
  fourcc(movi, "movi");
  std::string idx;
  for (int f = 0; f < frames; ++f) {
    std::string px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool bar = x / 8 == f % 8;
        px += static_cast<char>(bar ? 255 : 40 + f * 4);   // B
        px += static_cast<char>(bar ? 255 : 120);          // G
        px += static_cast<char>(bar ? 255 : 200 - f * 4);  // R
      }
    fourcc(idx, "00db");
    le(idx, 0x10, 4);
    le(idx, static_cast<uint32_t>(movi.size()), 4);
    le(idx, frameBytes, 4);
    fourcc(movi, "00db");
    le(movi, frameBytes, 4);
    movi += px;
  }
  std::string avih;
  for (uint32_t v : {uint32_t(1000000 / fps), uint32_t(frameBytes * fps), 0u, 0x10u, uint32_t(frames), 0u, 1u,
                     uint32_t(frameBytes), uint32_t(w), uint32_t(h), 0u, 0u, 0u, 0u})
    le(avih, v, 4);
  std::string strh;
  fourcc(strh, "vids");
  fourcc(strh, "DIB ");
  for (uint32_t v : {0u, 0u, 0u, 1u, uint32_t(fps), 0u, uint32_t(frames), uint32_t(frameBytes), 0xFFFFFFFFu, 0u})
    le(strh, v, 4);
  for (int v : {0, 0, w, h}) le(strh, static_cast<uint32_t>(v), 2);
  std::string strf;
  le(strf, 40, 4);
  le(strf, w, 4);
  le(strf, h, 4);
  le(strf, 1, 2);
  le(strf, 24, 2);
  for (uint32_t v : {0u, uint32_t(frameBytes), 2835u, 2835u, 0u, 0u}) le(strf, v, 4);
  auto chunk = [](const char* id, const std::string& data) {
    std::string c;
    fourcc(c, id);
    le(c, static_cast<uint32_t>(data.size()), 4);
    return c + data;
  };
  std::string strl = "strl" + chunk("strh", strh) + chunk("strf", strf);
  std::string hdrl = "hdrl" + chunk("avih", avih) + chunk("LIST", strl);
  std::string body = "AVI " + chunk("LIST", hdrl) + chunk("LIST", movi) + chunk("idx1", idx);
  return chunk("RIFF", body);
}

}  // namespace

void seedFiles(World& w) {
  const DateTime now = atTime(w.cal.today, 8, 0);
  namespace sf = store::stored_file;
  BulkInsert files(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert"});
  auto add = [&](const char* nhom, int loai, const std::string& khoa, const std::string& name, const std::string& bytes,
                 bool packed) {
    files.add({T(nhom), I(loai), T(khoa), T(name), Value::blob(packed ? CompressMomoryStream(bytes) : bytes),
               I(static_cast<int64_t>(bytes.size())), D(now)});
  };
  // Every demo account but the first has a photo (the first shows the
  // empty box and adds one); the approved profile also has its PDF.
  int tone = 0;
  for (const Student& s : w.students) {
    if (!s.demo) continue;
    ++tone;
    if (s.demo == 1) continue;
    add(sf::kStudent, sf::kPhoto, s.maSV, s.maSV + ".img", portrait(tone), true);
    if (s.demo == 7)
      add(sf::kStudent, sf::kProfilePdf, s.maSV, s.maSV + ".PDF",
          onePagePdf("LY LICH SINH VIEN " + s.maSV + " - ban co dau xac nhan"), true);
  }
  // The first learning material of the first syllabus has its file.
  w.c.execute(store::bindMarkers(w.c.dialect(),
                                 "UPDATE \"HocPhan_DCCT_TaiLieu\" SET \"FileTaiLieu\" = ? WHERE \"TaiLieuID\" = 1"),
              {T("GiaoTrinh_1.pdf")});
  add(sf::kMaterial, 0, "1", "GiaoTrinh_1.pdf", onePagePdf("Giao trinh hoc phan - chuong 1"), true);
  // The civic-orientation guidance video (plain, like every regulation file).
  add(sf::kRegulation, sf::kRegulationFile, "25", "SHCD2021.mp4", shortVideo(), false);
  files.flush();
  w.rows += files.count();
}

}  // namespace qzv::seed
