// The syllabus, library and help statements the client builds are declared
// on the server, with ordinary and hostile values.
#include <gtest/gtest.h>

#include "client/documents/statements.h"
#include "client/files/file_transfer.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace docs = client::docs;

// Every document statement must be admitted for each of four texts: ordinary, a quote injection,
// empty, and one that tries to close the statement and run a procedure.
TEST(StatementContract, DocumentStatementsAreDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  for (const QString& text : {QStringLiteral("Toán cao cấp"), QStringLiteral("x' or '1'='1"), QString(),
                              QStringLiteral("'); Exec SP_X --")}) {
    // loans is checked unfiltered and filtered with modes 0, 1 and 2; the fixed statements are
    // rechecked once per text.
    for (const QString& s :
         {docs::syllabusVersions(text), docs::syllabusRecord(text, 31), docs::syllabusMaterials(31),
          docs::syllabusStructure(31), docs::syllabusPlan(31), docs::syllabusComponents(31),
          docs::syllabusTextbooks(31), docs::syllabusReferences(31), docs::catalogueSearch(text, text, text),
          docs::catalogueCopies(text), docs::loans(false, text, 0), docs::loans(true, text, 0),
          docs::loans(true, text, 1), docs::loans(true, text, 2), docs::kTerminalCode, docs::kRegulationRow,
          QStringLiteral("Select * From QuiDinhFile where ID= 25")}) {
      SCOPED_TRACE(s.toStdString());
      EXPECT_NE(engine.admitted(s.toStdString()), nullptr);
    }
  }
}

}  // namespace
}  // namespace qzv
