// A student's photo as phones take it: larger than the printed size, over
// the server's 2 MB photo limit. It is sent scaled to the print (4×6 cm at
// 300 dpi) as JPEG; a small picture goes as the file holds it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "../core/qt_print.h"
#include "client/app/seams_doubles.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/files/file_transfer.h"
#include "client/files/gui/photo_upload.h"
#include "gui_app.h"

namespace qzv::client {
namespace {

const QString kUpload = QStringLiteral("Exec USP_QZV_UpFile '21000001',:para,1");
const QString kNotAPicture = QStringLiteral("not a picture");

struct PhotoUpload : ::testing::Test, WithGuiApp {
  QTemporaryDir dir;
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  RemoteDataset Q{&svc, QStringLiteral("Q")};

  PhotoUpload() { svc.answer(kUpload, oneRow({"Err"}, {Value::integer(0)})); }

  // A picture of noise, which compresses badly, as a file of this format.
  QString picture(const char* name, QSize size, const char* format, int quality = -1) {
    QImage img(size, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
      auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
      for (int x = 0; x < size.width(); ++x) line[x] = rng->generate() | 0xFF000000u;
    }
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, format, quality));
    return path;
  }
  QByteArray sent() const { return files::unpack(*svc.calls().back().para); }
};

TEST_F(PhotoUpload, APhonePhotoIsSentAtThePrintedSizeAsJpeg) {
  const QString phone = picture("IMG_2041.jpg", {1500, 2000}, "JPEG", 100);
  ASSERT_GT(QFile(phone).size(), 2 << 20) << "larger than the server's photo limit";
  ASSERT_TRUE(files::uploadPhoto(Q, dialogs, "21000001", phone, kNotAPicture));
  ASSERT_EQ(svc.calls().back().text, kUpload);
  const QByteArray bytes = sent();
  EXPECT_LT(bytes.size(), 2 << 20);
  QBuffer b;
  b.setData(bytes);
  QImageReader r(&b);
  EXPECT_EQ(r.format(), "jpeg");
  EXPECT_EQ(r.size(), QSize(472, 629));
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PhotoUpload, ASmallPictureGoesAsItIsAndANonPictureNotAtAll) {
  const QString small = picture("hinh.png", {300, 400}, "PNG");
  QFile f(small);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(files::uploadPhoto(Q, dialogs, "21000001", small, kNotAPicture));
  EXPECT_EQ(sent(), f.readAll());

  svc.clearCalls();
  const QString text = files::writeFile(dir.path(), "hinh.jpg", "\xFF\xD8 not really");
  EXPECT_FALSE(files::uploadPhoto(Q, dialogs, "21000001", text, kNotAPicture));
  EXPECT_EQ(dialogs.messages(), QStringList{kNotAPicture});
  EXPECT_TRUE(svc.calls().empty());
}

}  // namespace
}  // namespace qzv::client
