// Fetched files land in the working folder under a safe name, replace an
// older copy, and a refused fetch writes nothing; the web download streams
// with or without an announced length; the profile's rules and statements.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "client/app/seams_doubles.h"
#include "client/data/data_error.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/files/file_transfer.h"
#include "client/files/http_download.h"
#include "client/files/media_backend.h"
#include "client/profile/profile_rules.h"
#include "qt_print.h"

namespace qzv::client {
namespace {

// Returns the process's one QCoreApplication and creates it only if none exists yet. The argc and
// argv storage is static because QCoreApplication needs them to stay valid for as long as it
// lives. The download test calls this before using the socket classes.
QCoreApplication* app() {
  static int argc = 1;
  static char name[] = "file-transfer-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return a;
}

// Returns "(missing)" when the file cannot be opened, so a file that was never written shows up as
// a readable mismatch instead of equalling empty content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Wraps raw bytes as a blob Value, the form the scripted service hands back in a Data column.
Value blob(const QByteArray& b) { return Value::blob(b.toStdString()); }

// Each case gives a name from the server, the questionToDash flag and the name safeFileName must
// return. For example "../../x" and "/etc/x" keep only "x", "a?b" becomes "a-b" only when the flag
// is set, and ".." and "" fall back to "file".
TEST(FileTransfer, HostileServerNamesLandInTheWorkingFolder) {
  QTemporaryDir dir;
  struct Case {
    QString server;
    bool questionToDash;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"../../x", true, "x"},
      {"/etc/x", true, "x"},
      {"C:\\x", true, "x"},
      {"C:x.pdf", true, "x.pdf"},
      {"a?b", true, "a-b"},
      {"a?b", false, "a?b"},
      {"..", true, "file"},
      {".bashrc", true, "bashrc"},
      {"de\ncuong\x01.rtf", true, "decuong.rtf"},
      {"sub\\..\\Đề cương?.docx", true, "Đề cương-.docx"},
      {"", true, "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.toStdString());
    // Control characters are dropped, as in "de\ncuong\x01.rtf" becoming "decuong.rtf", while
    // non-ASCII letters are kept.
    const QString name = files::safeFileName(c.server, c.questionToDash);
    EXPECT_EQ(name, c.expected);
    const QString path = files::writeFile(dir.path(), name, "x");
    // Comparing the absolute parent folder catches any name that would have put the written file
    // outside dir.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
  }
}

TEST(FileTransfer, DocumentFetchWritesUnpacksOverwritesAndOpens) {
  QTemporaryDir dir;
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  RecordingShell shell;
  RemoteDataset Q(&svc, "Q");
  const QString text = files::syllabusFileFetch("31");
  EXPECT_EQ(text, "Exec USP_HocPhan_DeCuongChiTiet_DownLoadFile   31");
  // The fifth field names the column that supplies the file name. pdfHow below leaves it empty and
  // gives a fixed sixth-field name instead.
  files::DocumentFetch how{text, false, true, true, "FileName", {}};

  // answerOnce serves this row to the next matching statement only. The blob is packed, so
  // fetchAndOpen must unpack it before writing, and "../DC?1.rtf" must land as "DC-1.rtf".
  svc.answerOnce(text, oneRow({"FileName", "Data"}, {Value::text("../DC?1.rtf"), blob(files::pack("first"))}));
  auto path = files::fetchAndOpen(Q, dialogs, &shell, how, dir.path());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.filePath("DC-1.rtf"));
  // This name lacks the "../" but still maps to "DC-1.rtf". The second fetch therefore overwrites
  // the first: one file holding "second", opened twice at the same path.
  svc.answerOnce(text, oneRow({"FileName", "Data"}, {Value::text("DC?1.rtf"), blob(files::pack("second"))}));
  files::fetchAndOpen(Q, dialogs, &shell, how, dir.path());
  EXPECT_EQ(readAll(*path), "second");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(shell.opened(), QStringList({*path, *path}));

  // A refused fetch shows the reason and writes nothing.
  const QString pdf = files::profilePdfFetch("O'Brien");
  // The apostrophe is doubled inside the quoted argument.
  EXPECT_EQ(pdf, "Exec USP_QZV_LoadFile 'O''Brien',2");
  // The row carries Err 1 and an ErrorMessage with a null Data. fetchAndOpen must show the message
  // through dialogs, return no path and create no file under the fixed name.
  svc.answer(pdf, oneRow({"Err", "ErrorMessage", "Data"}, {Value::integer(1), Value::text("Chưa có file."), Value()}));
  files::DocumentFetch pdfHow{pdf, true, true, true, {}, "O'Brien.PDF"};
  EXPECT_FALSE(files::fetchAndOpen(Q, dialogs, &shell, pdfHow, dir.path()));
  EXPECT_EQ(dialogs.messages(), QStringList({"Chưa có file."}));
  EXPECT_FALSE(QFile::exists(dir.filePath("O'Brien.PDF")));
  // A blob that is not a zlib stream fails; nothing is opened.
  svc.answer(text, oneRow({"FileName", "Data"}, {Value::text("x.rtf"), blob("not packed")}));
  EXPECT_THROW(files::fetchAndOpen(Q, dialogs, &shell, how, dir.path()), DataError);
  EXPECT_EQ(shell.opened().size(), 2);
}

TEST(FileTransfer, UploadSendsThePackedFileAsPara) {
  QTemporaryDir dir;
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  RemoteDataset Q(&svc, "Q");
  const QString path = files::writeFile(dir.path(), "hinh.jpg", "\xFF\xD8 photo bytes");
  // The exact statement uploadStudentFile must build for this student and kPhoto. Both answer and
  // failOn match on this text.
  const QString text = "Exec USP_QZV_UpFile '21000001',:para,1";
  svc.answer(text, oneRow({"Err"}, {Value::integer(0)}));
  EXPECT_TRUE(files::uploadStudentFile(Q, dialogs, "21000001", files::kPhoto, path));
  ASSERT_EQ(svc.calls().back().text, text);
  // The para sent with the last call unpacks back to the file's bytes, which shows the upload
  // packs the file before sending.
  EXPECT_EQ(files::unpack(*svc.calls().back().para), "\xFF\xD8 photo bytes");
  // The server's refusal is shown as it is.
  svc.failOn(text, "File quá lớn: tối đa 2 MB. File không được lưu.");
  EXPECT_FALSE(files::uploadStudentFile(Q, dialogs, "21000001", files::kPhoto, path));
  EXPECT_EQ(dialogs.messages(), QStringList({"File quá lớn: tối đa 2 MB. File không được lưu."}));
}

// A one-shot local web server: answers every request with `head` + `body`
// and closes the connection.
struct LocalWeb {
  QTcpServer server;
  QByteArray answer;
  // listen with no port binds a free loopback port, and url() reads that port back. Each accepted
  // socket replies on its first readyRead: the request bytes are discarded, the canned answer is
  // written and the connection is closed. With HTTP/1.0, the close is what ends a body that
  // carries no length.
  explicit LocalWeb(QByteArray a) : answer(std::move(a)) {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        s->readAll();
        s->write(answer);
        s->disconnectFromHost();
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/phanmem/VLMRQZV.exe").arg(server.serverPort())); }
};

TEST(HttpDownload, StreamsWithAndWithoutAnAnnouncedLength) {
  app();
  QTemporaryDir dir;
  const QByteArray body(5000, 'b');
  {
    LocalWeb web("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + body);
    QStringList captions;
    // Without Content-Length the whole body is still written, but the progress callback is never
    // called.
    files::DownloadFile(web.url(), dir.filePath("a.exe"), [&](const QString& c) { captions << c; });
    EXPECT_EQ(readAll(dir.filePath("a.exe")), body);
    EXPECT_TRUE(captions.isEmpty());
  }
  {
    LocalWeb web("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body);
    QStringList captions;
    // With an announced length, progress captions are reported and the last one is "100%".
    files::DownloadFile(web.url(), dir.filePath("b.exe"), [&](const QString& c) { captions << c; });
    EXPECT_EQ(readAll(dir.filePath("b.exe")), body);
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.back(), "100%");
    // Create-new: an existing file is an error, and stays as it was.
    EXPECT_THROW(files::DownloadFile(web.url(), dir.filePath("b.exe"), {}), DataError);
    EXPECT_EQ(readAll(dir.filePath("b.exe")), body);
  }
  {
    LocalWeb web("HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!");
    // A 404 answer raises DataError and leaves no file at the target path.
    EXPECT_THROW(files::DownloadFile(web.url(), dir.filePath("c.exe"), {}), DataError);
    EXPECT_FALSE(QFile::exists(dir.filePath("c.exe")));
  }
  // BytesToRead parses a decimal count. Text that is not a number, and empty text, both give 0.
  EXPECT_EQ(files::BytesToRead("12"), 12);
  EXPECT_EQ(files::BytesToRead("abc"), 0);
  EXPECT_EQ(files::BytesToRead(""), 0);
}

// FFmpeg, then GStreamer with its plug-ins, before "no player"; a back end
// the operator named is the only one tried.
TEST(MediaBackend, FFmpegThenGStreamerBeforeNoPlayer) {
  using files::MediaChoice;
  const QString noPlugIns = files::missingPlugInsMessage({"uridecodebin"});
  struct Case {
    const char* name;
    QString chosen;
    QStringList loading;  // back ends whose Qt plug-in loads
    QStringList missing;  // GStreamer elements missing
    MediaChoice expected;
  } cases[] = {
      {"ffmpeg loads", "", {"ffmpeg", "gstreamer"}, {}, {"ffmpeg", ""}},
      {"ffmpeg does not load", "", {"gstreamer"}, {}, {"gstreamer", ""}},
      {"neither loads", "", {}, {}, {"", files::kNoMediaBackend}},
      {"gstreamer without its plug-ins", "", {"gstreamer"}, {"uridecodebin"}, {"gstreamer", noPlugIns}},
      {"the operator's gstreamer", "gstreamer", {"ffmpeg", "gstreamer"}, {}, {"gstreamer", ""}},
      {"the operator's gstreamer without plug-ins", "gstreamer", {"ffmpeg", "gstreamer"}, {"uridecodebin"},
       {"gstreamer", noPlugIns}},
      {"the operator's unknown back end", "qzv-none", {"ffmpeg", "gstreamer"}, {}, {"", files::kNoMediaBackend}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList asked;
    // The first callback stands in for loading a back end's Qt plug-in: an empty string means it
    // loaded, any other text is the failure. The second callback lists the missing GStreamer
    // elements.
    const MediaChoice got = files::chooseMediaBackend(
        c.chosen,
        [&](const QString& name) {
          asked << name;
          // asked records the order in which back ends were tried, which the FFmpeg check below
          // relies on.
          return c.loading.contains(name) ? QString() : QStringLiteral("cannot load");
        },
        [&] { return c.missing; });
    // When GStreamer is chosen but lacks elements, the back end is still "gstreamer" and problem
    // carries missingPlugInsMessage. A named back end that is unknown yields no back end and
    // kNoMediaBackend, even though both known back ends load.
    EXPECT_EQ(got.backend, c.expected.backend);
    EXPECT_EQ(got.problem, c.expected.problem);
    // GStreamer is not even looked at while FFmpeg plays.
    if (c.chosen.isEmpty() && c.loading.contains("ffmpeg")) {
      EXPECT_EQ(asked, QStringList{"ffmpeg"});
    }
  }
}

TEST(ProfileRules, WhoMayChangeThePhotoAndThePdf) {
  using profile::photoMayChange;
  // photoMayChange is true for (10,1), (0,2) and (1,0), and false for (1,1) and (11,2). pdfUpload
  // maps 1, 2 and 0 to Allowed, Locked and NotYet. pdfStored is true for 10 and 11 but not for 1.
  EXPECT_TRUE(photoMayChange(10, 1));  // PDF stored, no photo
  EXPECT_TRUE(photoMayChange(0, 2));
  EXPECT_TRUE(photoMayChange(1, 0));
  EXPECT_FALSE(photoMayChange(1, 1));
  EXPECT_FALSE(photoMayChange(11, 2));
  EXPECT_EQ(profile::pdfUpload(1), profile::PdfUpload::Allowed);
  EXPECT_EQ(profile::pdfUpload(2), profile::PdfUpload::Locked);
  EXPECT_EQ(profile::pdfUpload(0), profile::PdfUpload::NotYet);
  EXPECT_TRUE(profile::pdfStored(10));
  EXPECT_TRUE(profile::pdfStored(11));
  EXPECT_FALSE(profile::pdfStored(1));
}

TEST(ProfileRules, PictureKindByTheFirstBytes) {
  using P = profile::Picture;
  // Eight zero bytes follow each signature, so every input is long enough for the check.
  const QByteArray tail(8, '\0');
  EXPECT_EQ(profile::pictureKind("BM" + tail), P::Bmp);
  EXPECT_EQ(profile::pictureKind(QByteArray("\x89PNG\r\n\x1a\n", 8) + tail), P::Png);
  EXPECT_EQ(profile::pictureKind("GIF89a" + tail), P::Gif);
  EXPECT_EQ(profile::pictureKind("\xFF\xD8\xFF\xE0" + tail), P::Jpeg);
  // Changing only the eighth PNG byte to 'X' gives None, so all eight signature bytes must match.
  EXPECT_EQ(profile::pictureKind("\x89PNG\r\n\x1a" + QByteArray("X") + tail), P::None);
  EXPECT_EQ(profile::pictureKind("%PDF-1.4" + tail), P::None);
}

TEST(ProfileRules, SaveStatements) {
  QStringList values;
  // Each value starts out as its own parameter name, which makes the statement's @Name=N'Name'
  // pairs easy to check. The second value is then replaced to test quoting.
  for (const auto& p : profile::saveParameters()) values << p.name;
  values[1] = "O'Neil";
  const QString open = profile::profileSave("21000001", values, false);
  EXPECT_EQ(profile::saveParameters().size(), 65u);
  EXPECT_TRUE(
      open.startsWith("SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='21000001',@HoLot=N'HoLot',"
                      "@Ten=N'O''Neil',@NgaySinh=N'NgaySinh',@NoiSinh =N'NoiSinh',@HKTinh =N'HKTinh'"));
  // All 65 parameters are joined by ",@", while @MaSV follows a space, so the count equals the
  // parameter count.
  EXPECT_EQ(open.count(",@"), 65);
  EXPECT_TRUE(open.endsWith(",@ACE =N'ACE'"));
  // Passing true appends exactly ",@SVXN =1" to the same statement.
  EXPECT_EQ(profile::profileSave("21000001", values, true), open + ",@SVXN =1");
  EXPECT_EQ(profile::residenceSave("21000001", "12 Lê Lợi, O'Neil", "05/09/2023"),
            "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='21000001',@DCTamTru =N'12 Lê Lợi, O''Neil',"
            "@NgayDKTamTru =N'05/09/2023'");
  // The boxes hold the two day digits, the two month digits and the last two digits of the year.
  EXPECT_EQ(profile::birthDateBoxes("05/09/2003"), QStringList({"0", "5", "0", "9", "0", "3"}));
  // Positions are 1-based: position 8 of "123456789" is "8", 9 is "9", and positions past the end
  // give empty boxes.
  EXPECT_EQ(profile::digitBoxes("123456789", {8, 9, 10, 11, 12}), QStringList({"8", "9", "", "", ""}));
}

}  // namespace
}  // namespace qzv::client
