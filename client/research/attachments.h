#pragma once
// Research attachments: one upload and one download operation for the
// documents of registrations, proposals and projects, and the downloads of
// the notice's document, the form templates and the regulations. Files go
// up and come down as their exact bytes (no packing).
#include <functional>
#include <optional>

#include <QString>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"
#include "client/research/research_state.h"

namespace qzv::client::research {

// The file kinds of USP_QLKH_UpFile and USP_QLKH_LoadFile.
inline constexpr int kTemplateFile = 1;
inline constexpr int kNoticeFile = 3;
inline constexpr int kRegistrationFile = 4;
inline constexpr int kProposalFile = 5;
inline constexpr int kBudgetFile = 6;
inline constexpr int kReportFile = 7;

// Largest upload: a file of exactly this many bytes is sent.
inline constexpr qint64 kMaxUploadBytes = 2000000;

// Statements, byte for byte as the server declares them. A row key is a
// number written bare; an empty key is sent as NULL.
QString upFileStatement(const QString& rowKey, const QString& fileName, const QString& maSV, int kind);
QString loadFileStatement(const QString& rowKey, int kind);
// Template look-ups (into TQTBM).
QString templateLookup(const QString& tbbmID);     // "Mẫu 1b", "Mẫu 4b", "Mẫu 4c"
QString templateLookupAll(const QString& tbbmID);  // LoadBieuMau
// Regulation look-up (into TQuiDinhFile) and its fetch.
QString regulationLookup(int number);
QString regulationLoadFile(const QString& quiDinhID);

// Refreshing a list in place: remember the row number, close, open with
// the same text, move back to that row number (or the last row).
void refreshInPlace(RemoteDataset& ds);
// Closes, sets the text, opens.
void reopen(RemoteDataset& ds, const QString& text);

// Open-file filter of an upload kind, in the dialog seam's form.
QString uploadFilter(int kind);
// The message of a file over the limit (three lines, CR between them).
QString tooLargeMessage();

inline const QString kNotLoaded = QStringLiteral("Chưa Load Đăng ký!");
inline const QString kNoRegistration = QStringLiteral("Chưa đăng ký mới!");
inline const QString kApprovedNoFileChange = QStringLiteral("Trường đã duyệt, không được đổi file!");

// The operations, shared by the three work tabs.
class Attachments {
 public:
  Attachments(RemoteDataset& Q, Dialogs& dialogs, Shell* shell, ResearchState& state,
              std::function<QString()> maSV);

  // Uploads a document for the current row of `rows` (kinds 4 to 7): the
  // checks, the open-file dialog, the size limit, the statement; then
  // `rows` is refreshed in place whatever happened after the dialog.
  // `guarded`: the click counts only while the pointer is over the button.
  void upload(int kind, RemoteDataset& rows, bool guarded);

  // Fetches a file (kinds 1, 3 to 7) into the working folder and opens it;
  // shows ErrorMessage when the server answers Err <> 0. Answers the path.
  std::optional<QString> download(const QString& rowKey, int kind, const QString& fileName, bool guarded);
  // Same for the current row of `rows`: key and name read from its fields.
  std::optional<QString> downloadRow(RemoteDataset& rows, int kind, const QString& keyField,
                                     const QString& nameField, bool guarded);

  // Template buttons: look up in TQTBM, then fetch kind 1 of its first row.
  std::optional<QString> templateFile(const QString& lookup);
  // Regulation buttons: look up QuiDinhFile `number`, then USP_QZV_LoadFile.
  std::optional<QString> regulation(int number);
  // "Xem Thông báo": the current notice's document (kind 3).
  std::optional<QString> notice(RemoteDataset& TThongBao);

  RemoteDataset TQTBM;
  RemoteDataset TQuiDinhFile;
  // Where fetched files go; empty: the working folder at the moment.
  QString folder;

 private:
  std::optional<QString> fetch(const QString& statement, const QString& fileName);

  RemoteDataset& Q_;
  Dialogs& dialogs_;
  Shell* shell_;
  ResearchState& state_;
  std::function<QString()> maSV_;
};

}  // namespace qzv::client::research
