// The file-transfer and profile statements the client builds are declared
// on the server, with ordinary and hostile values.
#include <gtest/gtest.h>

#include "client/files/file_transfer.h"
#include "client/profile/profile_rules.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace files = client::files;
namespace profile = client::profile;

// Builds the file and profile statements for one student code and one text value.
std::vector<QString> statements(const QString& maSV, const QString& text) {
  QStringList values;
  // One value per save parameter, so profileSave receives a full list with every field set to
  // `text`.
  for (size_t i = 0; i < profile::saveParameters().size(); ++i) values << text;
  // Residence saves are checked both with a date and with an empty date.
  return {
      files::photoFetch(maSV),
      files::profilePdfFetch(maSV),
      files::regulationFetch(QStringLiteral("1574")),
      files::syllabusFileFetch(QStringLiteral("31")),
      files::materialFileFetch(QStringLiteral("8")),
      files::programmeFileFetch(QStringLiteral("7480201")),
      files::kUserGuide,
      files::studentUpload(maSV, files::kPhoto),
      files::studentUpload(maSV, files::kProfilePdf),
      profile::residenceSave(maSV, text, QStringLiteral("05/09/2023")),
      profile::residenceSave(maSV, text, QString()),
      profile::profileSave(maSV, values, false),
      profile::profileSave(maSV, values, true),
      profile::districts(text),
      QStringLiteral("Select * From cbDanToc"),
      QStringLiteral("Select * From cbtgiao"),
      QStringLiteral("Select * From Tinh"),
      QStringLiteral("Select * From Huyen"),
      QStringLiteral("Select * From ThongBao where ID=1"),
  };
}

TEST(StatementContract, FileAndProfileStatementsAreDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  // Two student codes times three texts, including a quote injection and the empty string, give
  // six passes over the list.
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien")})
    for (const QString& text : {QStringLiteral("12 Lê Lợi"), QStringLiteral("x' or '1'='1"), QString()})
      for (const QString& s : statements(maSV, text)) {
        SCOPED_TRACE(s.toStdString());
        // Only admission is checked here; the access kind and student slots are not inspected.
        EXPECT_NE(engine.admitted(s.toStdString()), nullptr);
      }
  // A file number that is not a number never reaches a statement.
  EXPECT_ANY_THROW(files::regulationFetch(QStringLiteral("1; Exec SP_X")));
}

}  // namespace
}  // namespace qzv
