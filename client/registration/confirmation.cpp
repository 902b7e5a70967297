/*
 * Holds the texts of each confirmation prompt and the check that uses them. confirm asks the
 * server for a fresh random code, shows it at the end of the prompt, and accepts only an exact
 * retype. It reuses the caller's dataset, closing it and replacing its statement.
 */
#include "client/registration/confirmation.h"

#include "client/data/data_error.h"

namespace qzv::client::registration {
namespace {

const QString kCodeWrong = QStringLiteral("Mã Code nhập vào không đúng!");
const QString kContentWrong = QStringLiteral("Nội dung nhập vào không đúng!");
const QString kEnterCode = QStringLiteral("Hãy nhập Mã Code: ");
const QString kEnterContent = QStringLiteral("Hãy nhập nội dung: ");
const QString kMustEnterCode = QStringLiteral("Phải nhập đúng Mã Code: ");

}  // namespace

// The only confirmation with an initial text: cancelling fills in this warning, which cannot equal
// the code, so the mismatch message follows.
const Confirmation kAddPassedCourse{QStringLiteral("Học phần đã đạt, Có thừa tiền để học lại ???"),
                                    QStringLiteral("Phải nhập đúng Mã Code = "),
                                    QStringLiteral("Cảnh báo: Học phần đã ĐẠT!!"), kCodeWrong};
const Confirmation kAdd{QStringLiteral("Thật sự cần Thêm ???"), kEnterCode, {}, kCodeWrong};
const Confirmation kDrop{QStringLiteral("Thật sự cần Bớt ???"), kEnterCode, {}, kCodeWrong};
const Confirmation kSummerAdd{QStringLiteral("Thật sự cần Thêm ???"), kEnterContent, {}, kContentWrong};
const Confirmation kSummerCancel{QStringLiteral("Thật sự cần Hủy ???"), kEnterContent, {}, kContentWrong};
const Confirmation kReExamRegister{QStringLiteral("Thật sự cần Đăng ký thi điểm D ???"), kEnterCode, {}, kCodeWrong};
const Confirmation kReExamCancel{QStringLiteral("Thật sự cần Hủy Đăng ký thi điểm D ???"), kEnterCode, {},
                                 kCodeWrong};
const Confirmation kEnglishTestRegister{QStringLiteral("Nếu thật sự cần đăng ký thi ???"), kMustEnterCode, {},
                                        kCodeWrong};
const Confirmation kEnglishTestCancel{QStringLiteral("Nếu thật sự cần hủy đăng ký thi ???"), kMustEnterCode, {},
                                      kCodeWrong};

// The prompt carries the section name and waiting place; quietCancel makes cancelling return false
// with no mismatch message.
Confirmation waitConfirmation(const QString& tenLopHP, qint64 place) {
  return {QStringLiteral("Lớp học phần %1 đã đủ số lượng! Đăng ký chờ ???").arg(tenLopHP),
          QStringLiteral("Bạn sẽ đứng thứ %1 trong danh sách chờ. Khi có chỗ trống, hệ thống tự động đăng ký lớp "
                         "học phần cho bạn (nếu vẫn đủ điều kiện) và gửi email thông báo. Hãy nhập Mã Code: ")
              .arg(place),
          {},
          kCodeWrong,
          5,
          /*quietCancel=*/true};
}
const Confirmation kLeaveWait{QStringLiteral("Thật sự cần Rời danh sách chờ ???"), kEnterCode, {}, kCodeWrong};

QString codeStatement(int length) {
  // NEWID yields a new identifier; its first length characters come back in column KQ.
  return QStringLiteral("Select left(newID(),%1) as KQ ").arg(length);
}

// Prefix naming the code statement on errors from it.
QString codeFailurePrefix(int length) { return QStringLiteral("Select left(newID(),%1): ").arg(length); }

bool confirm(RemoteDataset& q, Dialogs& dialogs, const Confirmation& texts) {
  QString code;
  try {
    // The dataset is closed before its command text changes.
    q.Close();
    q.setCommandText(codeStatement(texts.codeLength));
    q.Open();
    code = q.FieldByName(QStringLiteral("KQ")).AsString();
  } catch (const DataError& e) {
    // Any DataError from fetching the code is rethrown with the statement prefix, before any
    // prompt shows.
    throw e.withPrefix(codeFailurePrefix(texts.codeLength));
  }
  const std::optional<QString> answer = dialogs.inputBox(texts.caption, texts.prompt + code, texts.initial);
  // Only prompts with quietCancel end quietly on cancel.
  if (!answer && texts.quietCancel) return false;
  // Cancel leaves the field as it started.
  const QString typed = answer.value_or(texts.initial);
  // An empty code (a server that answered no row) never matches.
  if (code.isEmpty() || typed != code) {
    // An empty mismatch text rejects without a message.
    if (!texts.mismatch.isEmpty()) dialogs.message(texts.mismatch);
    return false;
  }
  return true;
}

}  // namespace qzv::client::registration
