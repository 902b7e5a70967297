// The client-side dataset over a scripted service: row movement and its
// after-scroll signal, locate, field reads, the blob parameter, editing.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client/data/data_error.h"
#include "client/data/remote_dataset.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "qt_print.h"

using namespace qzv::client;
using qzv::DateTime;
using qzv::Value;

namespace {

// The standing statement for the term list, shared by the fixture and the index test.
const QString kTerms = QStringLiteral("Select * From HocKy_Namhoc");

// Three rows in server order. Row 3 writes "học kỳ" in lower case, which the locate cases use to
// tell case-sensitive matching apart.
qzv::ResultSet terms() {
  return makeResult({"HocKy", "NamHoc", "TenHK"},
                    {{Value::integer(1), Value::text("2022-2023"), Value::text("Học kỳ 1")},
                     {Value::integer(2), Value::text("2022-2023"), Value::text("Học kỳ 2")},
                     {Value::integer(1), Value::text("2023-2024"), Value::text("học kỳ 1")}});
}

// The spy is made together with the dataset, before anything opens, so it also counts the scroll
// that Open emits.
struct DatasetTest : ::testing::Test {
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("THocKy")};
  QSignalSpy scrolls{&ds, &RemoteDataset::afterScroll};

  // answer registers a standing reply, sent for every open and refresh until it is replaced.
  void openTerms() {
    svc.answer(kTerms, terms());
    ds.setCommandText(kTerms);
    ds.Open();
  }
};

}  // namespace

// RecNo counts from 1. afterScroll fires once when Open lands on row 1, and afterwards only when
// the current row actually changes.
TEST_F(DatasetTest, AfterScrollFiresOnEveryChangeOfRowAndOnlyThen) {
  QSignalSpy opened(&ds, &RemoteDataset::afterOpen);
  openTerms();
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(scrolls.count(), 1) << "the first row after open counts as a scroll";
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());

  struct Step {
    const char* what;
    std::function<void()> act;
    int recNo;
    bool scrolled;
    bool bof, eof;
  };
  // Bof and Eof report what the last move met, not only the position: Last sets Eof on row 3,
  // while setRecNo(3) leaves it false there. A move to the same row, out of range or past either
  // end keeps the row and sends no scroll. MoveBy returns the distance actually moved, so -5 from
  // row 3 gives -2.
  const std::vector<Step> steps = {
      {"First on the first row", [&] { ds.First(); }, 1, false, true, false},
      {"Prior on the first row", [&] { ds.Prior(); }, 1, false, true, false},
      {"Next", [&] { ds.Next(); }, 2, true, false, false},
      {"setRecNo same row", [&] { ds.setRecNo(2); }, 2, false, false, false},
      {"setRecNo out of range", [&] { ds.setRecNo(9); }, 2, false, false, false},
      {"Last", [&] { ds.Last(); }, 3, true, false, true},
      {"Next past the end", [&] { ds.Next(); }, 3, false, false, true},
      {"MoveBy(-5) stops at the first", [&] { EXPECT_EQ(ds.MoveBy(-5), -2); }, 1, true, true, false},
      {"MoveBy(1)", [&] { EXPECT_EQ(ds.MoveBy(1), 1); }, 2, true, false, false},
      {"setRecNo(3)", [&] { ds.setRecNo(3); }, 3, true, false, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // The spy is cleared first, so each step is judged on its own.
    scrolls.clear();
    s.act();
    EXPECT_EQ(ds.RecNo(), s.recNo);
    EXPECT_EQ(scrolls.count(), s.scrolled ? 1 : 0);
    EXPECT_EQ(ds.Bof(), s.bof);
    EXPECT_EQ(ds.Eof(), s.eof);
  }
}

// Eof becomes true only when Next finds no row after row 3, so the loop reads all three rows
// before it stops.
TEST_F(DatasetTest, WalkingToEofVisitsEveryRowOnceAndReopenStartsAtFirst) {
  openTerms();
  QStringList seen;
  while (!ds.Eof()) {
    seen << ds.FieldByName(QStringLiteral("NamHoc")).AsString();
    ds.Next();
  }
  EXPECT_EQ(seen, (QStringList{"2022-2023", "2022-2023", "2023-2024"}));

  scrolls.clear();
  // Closing sets RecNo to 0. Reopening asks the service again, counted as a second statement, and
  // lands on row 1 with one scroll.
  ds.Close();
  EXPECT_EQ(ds.RecNo(), 0);
  ds.Open();
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(scrolls.count(), 1);
  EXPECT_EQ(svc.countStatement(kTerms), 2);
}

// Refresh sends the statement again and keeps RecNo if the new answer still has that row;
// otherwise it takes the last row. Row 3 of three thus becomes row 2 of two.
TEST_F(DatasetTest, RefreshKeepsTheRowNumberWhereItStillExists) {
  openTerms();
  ds.setRecNo(3);
  // answerOnce replies only to the next send. After that, the standing answer from openTerms
  // returns.
  svc.answerOnce(kTerms, makeResult({"HocKy", "NamHoc", "TenHK"},
                                    {{Value::integer(1), Value::text("2022-2023"), Value::text("HK1")},
                                     {Value::integer(2), Value::text("2022-2023"), Value::text("HK2")}}));
  scrolls.clear();
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.RecNo(), 2) << "row 3 is gone: the last row";
  EXPECT_EQ(scrolls.count(), 1);
  ds.Refresh();  // the standing answer again: three rows, row 2 kept
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("TenHK")).AsString(), QStringLiteral("Học kỳ 2"));

  // The edit is not posted, yet Refresh refuses with a DataError and the pending change is still
  // counted.
  ds.Edit();
  ds.FieldByName(QStringLiteral("TenHK")).setAsString(QStringLiteral("x"));
  EXPECT_THROW(ds.Refresh(), DataError) << "a refresh must not drop posted changes";
  EXPECT_EQ(ds.ChangeCount(), 1);
}

// Opening with no rows still sends one scroll, sets both Bof and Eof, and leaves RecNo at 0.
// Columns can still be read by name in any case, and read as null or empty text. Moving sends
// nothing more, and editing is refused.
TEST_F(DatasetTest, EmptyResultStillScrollsOnceAndReadsNulls) {
  svc.answer(QStringLiteral("Select * from KQDK where 1=0"), makeResult({"MaLopHP", "TrangThai"}));
  ds.setCommandText(QStringLiteral("Select * from KQDK where 1=0"));
  ds.Open();
  EXPECT_EQ(scrolls.count(), 1);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("trangthai")).IsNull());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("MaLopHP")).AsString(), QString());
  ds.Next();
  ds.Last();
  EXPECT_EQ(scrolls.count(), 1);
  EXPECT_THROW(ds.Edit(), DataError);
}

// Locate takes field names split by ';' and matched in any case, with one value per field. Values
// are compared as text, so both "2" and 1 find integer columns. The options are case-insensitive
// first and partial second. On a match the cursor moves to that row; with none it stays, here on
// row 1 after First.
TEST_F(DatasetTest, LocateByOneOrSeveralKeysWithPartialAndCaseOptions) {
  openTerms();
  struct Case {
    const char* keys;
    QVariant values;
    LocateOptions options;
    bool found;
    int recNo;  // where the row is afterwards
  };
  const std::vector<Case> cases = {
      {"HocKy;NamHoc", QVariantList{"2", "2022-2023"}, {}, true, 2},
      {"hocky;NAMHOC", QVariantList{1, "2023-2024"}, {}, true, 3},
      {"HocKy;NamHoc", QVariantList{"1", "2023"}, {false, true}, true, 3},
      {"HocKy;NamHoc", QVariantList{"1", "2023"}, {}, false, 1},  // no partial: no match, row stays
      {"NamHoc", QVariant("2022"), {false, true}, true, 1},        // first match wins
      {"TenHK", QVariant("HỌC KỲ 1"), {true, false}, true, 1},
      {"TenHK", QVariant("học kỳ"), {false, true}, true, 3},      // case kept without the option
      {"HocKy", QVariant("3"), {}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + c.values.toString().toStdString());
    ds.First();
    EXPECT_EQ(ds.Locate(QString::fromLatin1(c.keys), c.values, c.options), c.found);
    EXPECT_EQ(ds.RecNo(), c.recNo);
  }
  // One value for two fields, or an unknown field, throws rather than returning false.
  EXPECT_THROW(ds.Locate(QStringLiteral("HocKy;NamHoc"), QVariant(1)), DataError);
  EXPECT_THROW(ds.Locate(QStringLiteral("Khong"), QVariant(1)), DataError);
}

// FieldByName finds a column in any case. Dates read as 09/03/2002, or with the time as 15/07/2023
// 07:05:09. Reals use a dot. AsInteger converts numeric text, and null reads as empty text.
TEST_F(DatasetTest, FieldsAreReadByNameWithoutCaseAndMissingColumnIsAnError) {
  const QString text = QStringLiteral("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('20201234')");
  svc.answer(text, oneRow({"MaSV", "NgaySinh", "TBCTL", "TCDK", "Duyet", "Hinh", "GioVao", "Pass"},
                          {Value::text("20201234"), Value::dateTime({2002, 3, 9}), Value::real(7.25),
                           Value::integer(18), Value::boolean(true), Value::blob("\x89PNG"),
                           Value::dateTime({2023, 7, 15, 7, 5, 9}), Value::null()}));
  RemoteDataset llsv(&svc, QStringLiteral("TLLSV"));
  llsv.setCommandText(text);
  llsv.Open();
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("masv")).AsString(), QStringLiteral("20201234"));
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("MASV")).AsInteger(), 20201234);
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("NgaySinh")).AsString(), QStringLiteral("09/03/2002"));
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("NgaySinh")).AsDateTime().date(), QDate(2002, 3, 9));
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("GioVao")).AsString(), QStringLiteral("15/07/2023 07:05:09"));
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("tbctl")).AsFloat(), 7.25);
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("TBCTL")).AsString(), QStringLiteral("7.25"));
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("TCDK")).AsString(), QStringLiteral("18"));
  EXPECT_TRUE(llsv.FieldByName(QStringLiteral("Duyet")).AsBoolean());
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("Hinh")).AsBlob(), QByteArray("\x89PNG"));
  EXPECT_TRUE(llsv.FieldByName(QStringLiteral("Pass")).IsNull());
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("Pass")).AsString(), QString());

  // The error names the dataset first, then the column as it was asked for.
  try {
    llsv.FieldByName(QStringLiteral("EMail1"));
    FAIL() << "a missing column must be an error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("TLLSV: Field 'EMail1' not found"));
  }
  // Text that is not a number is an error, not a silent 0.
  EXPECT_THROW(llsv.FieldByName(QStringLiteral("NgaySinh")).AsInteger(), DataError);
}

// A server failure is thrown again with the server's own text and kind Server. The dataset stays
// closed and no scroll fires.
TEST_F(DatasetTest, OpeningFailsWithTheServersTextOrWhenNoResultSetComesBack) {
  const QString proc = QStringLiteral("Exec SP_X 1");
  const QString server = QStringLiteral("Could not find stored procedure 'SP_X'.");
  svc.failOn(proc, server);
  ds.setCommandText(proc);
  try {
    ds.Open();
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), server);
    EXPECT_EQ(e.kind(), DataError::Kind::Server);
  }
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(scrolls.count(), 0);

  // A statement that returns no result set at all is also a failed open, and a closed dataset
  // refuses field reads.
  const QString noRows = QStringLiteral("Exec SP_ChiChay");
  svc.answer(noRows, qzv::ResultSet{});
  ds.setCommandText(noRows);
  EXPECT_THROW(ds.Open(), DataError);
  EXPECT_FALSE(ds.Active());
  EXPECT_THROW(ds.FieldByName(QStringLiteral("KQ")), DataError) << "a closed dataset has no fields";
}

// hasParaParameter sees the ":para" marker in the command text, and Open refuses until setPara
// supplies bytes. The file is built with an explicit length of 6, so its NUL and 0xff bytes are
// kept. They reach the service unchanged, together with the dataset's name.
TEST_F(DatasetTest, ParaMarkerSendsTheBlobAndIsRequiredOnlyWhenNamed) {
  const QString up = QStringLiteral("Exec SP_SinhVien_UpFile @MaSV='20201234', @Data=:para");
  svc.answer(up, oneRow({"Err", "ErrorMessage"}, {Value::integer(0), Value::text("")}));
  RemoteDataset q(&svc, QStringLiteral("Q"));
  q.setCommandText(up);
  EXPECT_TRUE(q.hasParaParameter());
  EXPECT_THROW(q.Open(), DataError) << "a named parameter without a value";
  const QByteArray file("PK\x03\x04\0\xff", 6);
  q.setPara(file);
  q.Open();
  auto calls = svc.calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].para.has_value());
  EXPECT_EQ(*calls[0].para, file);
  EXPECT_EQ(calls[0].dataset, QStringLiteral("Q"));

  // A new text clears the parameter list; a text without the marker has none.
  q.Close();
  // ":parameter" inside a quoted literal does not count as the marker. The text therefore has no
  // parameter, setPara is refused, and the call goes out without one.
  q.setCommandText(QStringLiteral("Select N':parameter' as KQ"));
  EXPECT_FALSE(q.hasParaParameter());
  EXPECT_THROW(q.setPara(file), DataError);
  svc.answer(QStringLiteral("Select N':parameter' as KQ"), oneRow({"KQ"}, {Value::text(":parameter")}));
  q.Open();
  EXPECT_FALSE(svc.calls().back().para.has_value());
}

// Read-only refuses Edit and field writes and leaves the state at Browse. A writable dataset still
// refuses a write unless Edit was called.
TEST_F(DatasetTest, ReadOnlyRefusesEdits) {
  openTerms();
  ds.setReadOnly(true);
  EXPECT_THROW(ds.Edit(), DataError);
  EXPECT_THROW(ds.FieldByName(QStringLiteral("TenHK")).setAsString(QStringLiteral("x")), DataError);
  EXPECT_EQ(ds.state(), RemoteDataset::State::Browse);
  // Not in edit state: refused even when writable.
  ds.setReadOnly(false);
  EXPECT_THROW(ds.FieldByName(QStringLiteral("TenHK")).setAsString(QStringLiteral("x")), DataError);
}

// Changes reach the server only through ApplyUpdates, which returns how many rows it sent. With
// nothing changed it returns 0 and makes no call.
TEST_F(DatasetTest, EditPostAndApplyUpdatesSendExactlyTheChangedColumns) {
  const QString text = QStringLiteral("Select * From FC_LLSV('20201234')");
  auto record = makeResult({"MaSV", "DCTamTru", "NgayDKTamTru", "Tel"},
                           {{Value::text("20201234"), Value::text("Cũ"), Value::null(), Value::text("090")}});
  // The column's only value is null, so its type is set here, and the date handling below relies
  // on it.
  record.columns[2].type = qzv::ValueType::DateTime;
  svc.answer(text, record);
  RemoteDataset llsv(&svc, QStringLiteral("TLLSV"));
  QSignalSpy posted(&llsv, &RemoteDataset::afterPost);
  llsv.setCommandText(text);
  llsv.Open();
  EXPECT_EQ(llsv.ApplyUpdates(), 0);
  EXPECT_EQ(svc.count(QStringLiteral("ApplyUpdates")), 0) << "nothing to send";

  llsv.Edit();
  llsv.FieldByName(QStringLiteral("dctamtru")).setAsString(QStringLiteral("Số 5, phố Huế"));
  // Date text is read as day/month/year, so 1/9/2023 is 1 September; 2023-09-01 is also accepted.
  // An impossible day throws, and empty text sets null.
  llsv.FieldByName(QStringLiteral("NgayDKTamTru")).setAsString(QStringLiteral("1/9/2023"));
  llsv.FieldByName(QStringLiteral("Tel")).setAsString(QStringLiteral("090"));  // same value: no change
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("NgayDKTamTru")).AsString(), QStringLiteral("01/09/2023"));
  EXPECT_THROW(llsv.FieldByName(QStringLiteral("NgayDKTamTru")).setAsString(QStringLiteral("31/02/2023")),
               DataError);
  llsv.FieldByName(QStringLiteral("NgayDKTamTru")).setAsString(QString());
  EXPECT_TRUE(llsv.FieldByName(QStringLiteral("NgayDKTamTru")).IsNull()) << "an emptied date box clears the date";
  llsv.FieldByName(QStringLiteral("NgayDKTamTru")).setAsString(QStringLiteral("2023-09-01"));
  llsv.Post();
  EXPECT_EQ(posted.count(), 1);
  EXPECT_TRUE(llsv.currentRowModified());

  // failNext fails the next call. The apply throws but keeps the change, so the retry below sends
  // it.
  svc.failNext(QStringLiteral("Mất kết nối"));
  EXPECT_THROW(llsv.ApplyUpdates(), DataError);
  EXPECT_EQ(llsv.ChangeCount(), 1) << "a failed apply forgets nothing";

  // Two apply calls were made, as count() shows, but updates() holds only the batch that
  // succeeded.
  EXPECT_EQ(llsv.ApplyUpdates(), 1);
  const auto batches = svc.updates();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(svc.count(QStringLiteral("ApplyUpdates")), 2);
  const UpdateBatch& b = batches.back();
  EXPECT_EQ(b.dataset, QStringLiteral("TLLSV"));
  EXPECT_EQ(b.commandText, text);
  ASSERT_EQ(b.changes.size(), 1u);
  // Only the changed columns are sent, under the server's spelling and in column order. Tel, set
  // to its own value, is left out. original holds the whole row as the server gave it.
  EXPECT_EQ(b.changes[0].names, (std::vector<std::string>{"DCTamTru", "NgayDKTamTru"}));
  EXPECT_EQ(b.changes[0].values,
            (std::vector<Value>{Value::text("Số 5, phố Huế"), Value::dateTime(DateTime{2023, 9, 1})}));
  EXPECT_EQ(b.changes[0].original[1], Value::text("Cũ"));
  // A successful apply clears the change count.
  EXPECT_EQ(llsv.ChangeCount(), 0);

  // Edited back to the server's value, then cancelled edits: nothing to send.
  llsv.Edit();
  llsv.FieldByName(QStringLiteral("Tel")).setAsString(QStringLiteral("091"));
  // Cancel restores the value from before Edit, leaving nothing to send.
  llsv.Cancel();
  EXPECT_EQ(llsv.FieldByName(QStringLiteral("Tel")).AsString(), QStringLiteral("090"));
  EXPECT_EQ(llsv.ApplyUpdates(), 0);
}

// An appended row is the client's own: gone again when cancelled or left
// unchanged; posted with values it stays (afterPost) and is never applied.
TEST_F(DatasetTest, AnAppendedRowGoesUnlessSomethingIsTypedIntoIt) {
  // Append adds an empty row at the end and moves to it.
  openTerms();
  QSignalSpy posted(&ds, &RemoteDataset::afterPost);
  ds.Last();
  ds.Append();
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_TRUE(ds.appending());
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("TenHK")).IsNull());
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.RecNo(), 3);
  // Left unchanged by a move, or posted unchanged: gone, nothing posted.
  ds.Append();
  // Any setRecNo, even to the appended row's own number 4, drops the unchanged row and lands on
  // row 3, the last one left.
  ds.setRecNo(4);
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Append();
  ds.Prior();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Append();
  // The move counts from the appended row's place, 4, so -2 lands on row 2 once that row is
  // dropped.
  EXPECT_EQ(ds.MoveBy(-2), -2);
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Append();
  // Post with nothing typed drops the row and fires no afterPost.
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(posted.count(), 0);

  ds.Append();
  ds.FieldByName(QStringLiteral("TenHK")).setAsString(QStringLiteral("Học kỳ hè"));
  // Moving off a row with a typed value posts it and keeps it as row 4. ApplyUpdates still sends
  // nothing, since appended rows stay on the client.
  ds.First();
  EXPECT_EQ(posted.count(), 1);
  EXPECT_EQ(ds.RecordCount(), 4);
  ds.Last();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("TenHK")).AsString(), QStringLiteral("Học kỳ hè"));
  EXPECT_FALSE(ds.appending());
  EXPECT_EQ(ds.ApplyUpdates(), 0);
  // Read-only refuses Append too.
  ds.setReadOnly(true);
  EXPECT_THROW(ds.Append(), DataError);
}

// Moving off an edited row posts it first: afterPost fires once and the state returns to Browse.
// The new value and its change count stay.
TEST_F(DatasetTest, MovingOffAnEditedRowPostsIt) {
  openTerms();
  QSignalSpy posted(&ds, &RemoteDataset::afterPost);
  ds.Edit();
  ds.FieldByName(QStringLiteral("TenHK")).setAsString(QStringLiteral("HK1"));
  ds.Next();
  EXPECT_EQ(posted.count(), 1);
  EXPECT_EQ(ds.state(), RemoteDataset::State::Browse);
  ds.First();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("TenHK")).AsString(), QStringLiteral("HK1"));
  EXPECT_EQ(ds.ChangeCount(), 1);
}

namespace {

// setIndexFieldNames sorts rows on the client by NamHoc, then HocKy, ascending. For 2022 this
// gives c (HocKy 1), b (2) and d (3). For 2023, a and e both have HocKy 1 and keep the server's
// order.
TEST(DatasetIndex, OrdersRowsOnTheClientAtEveryOpenAndRefresh) {
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("THocKy")};
  ds.setIndexFieldNames(QStringLiteral("NamHoc;HocKy"));
  // The helper takes HocKy first and NamHoc second, matching the answer's column order.
  const auto row = [](int64_t hk, int64_t nh, const char* tag) {
    return qzv::Row{Value::integer(hk), Value::integer(nh), Value::text(tag)};
  };
  svc.answer(kTerms, makeResult({"HocKy", "NamHoc", "Tag"},
                                {row(1, 2023, "a"), row(2, 2022, "b"), row(1, 2022, "c"), row(3, 2022, "d"),
                                 row(1, 2023, "e")}));
  ds.setCommandText(kTerms);
  ds.Open();
  QStringList order;
  for (ds.First(); !ds.Eof(); ds.Next()) order << ds.FieldByName("Tag").AsString();
  // Equal keys keep the server's order.
  EXPECT_EQ(order, (QStringList{"c", "b", "d", "a", "e"}));

  // The refreshed answer is sorted again, so y with HocKy 1 comes before x with 2 even though the
  // server sent x first.
  svc.answer(kTerms, makeResult({"HocKy", "NamHoc", "Tag"}, {row(2, 2024, "x"), row(1, 2024, "y")}));
  ds.Refresh();
  ds.First();
  EXPECT_EQ(ds.FieldByName("Tag").AsString(), "y");

  // An index on a field the answer lacks is an error, not a silent order.
  ds.Close();
  // Ky is not a column of the answer, so the open fails.
  ds.setIndexFieldNames(QStringLiteral("NamHoc;Ky"));
  EXPECT_THROW(ds.Open(), DataError);
}

}  // namespace
