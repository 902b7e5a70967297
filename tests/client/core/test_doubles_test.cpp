// The doubles every window test relies on behave as their tests assume:
// the scripted service picks answers and fails as told, scripted dialogs
// hand out answers in order, the fake clock ticks timers in time order.
#include <gtest/gtest.h>

#include "client/app/seams_doubles.h"
#include "client/data/data_error.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "qt_print.h"

using namespace qzv::client;
using qzv::Value;

// The expectations show the lookup order. A queued one-time answer is used first and then dropped,
// then an exact text, then the longest matching prefix. An answer may be a function of the text,
// called on each open.
TEST(ScriptedDataService, ExactBeatsPrefixLongestPrefixWinsOnceComesFirst) {
  ScriptedDataService svc;
  svc.answerPrefix(QStringLiteral("Exec SP_"), oneRow({"KQ"}, {Value::text("chung")}));
  svc.answerPrefix(QStringLiteral("Exec SP_MaHP"), oneRow({"KQ"}, {Value::text("dài")}));
  svc.answer(QStringLiteral("Exec SP_MaHP_KeHoachDK 1"), oneRow({"KQ"}, {Value::text("đúng")}));
  svc.answerOnce(QStringLiteral("Exec SP_MaHP_KeHoachDK 1"), oneRow({"KQ"}, {Value::text("một lần")}));
  // The mutable counter lives on inside the stored answer, giving A1 and then A2.
  svc.answer(QStringLiteral("Select left(newID(),5) as KQ "),
             [n = 0](const QString&) mutable { return oneRow({"KQ"}, {Value::text("A" + std::to_string(++n))}); });

  auto kq = [&](const char* text) { return svc.open(QString::fromUtf8(text)).rows.at(0).at(0).asText(); };
  EXPECT_EQ(kq("Exec SP_MaHP_KeHoachDK 1"), "một lần");
  EXPECT_EQ(kq("Exec SP_MaHP_KeHoachDK 1"), "đúng");
  EXPECT_EQ(kq("Exec SP_MaHP_KeHoachDK 2"), "dài");
  EXPECT_EQ(kq("Exec SP_Khac"), "chung");
  EXPECT_EQ(kq("Select left(newID(),5) as KQ "), "A1");
  EXPECT_EQ(kq("Select left(newID(),5) as KQ "), "A2");
  // Without its trailing space the text matches no exact answer and starts with no scripted
  // prefix, so open throws DataError.
  EXPECT_THROW(svc.open(QStringLiteral("Select left(newID(),5) as KQ")), DataError) << "texts match exactly";
  // The refused open is recorded too: six answered opens plus the one that threw.
  EXPECT_EQ(svc.statements().size(), 7);
  // The one-time answer and the exact answer were both given for this text, so it counts twice.
  EXPECT_EQ(svc.countStatement(QStringLiteral("Exec SP_MaHP_KeHoachDK 1")), 2);
}

TEST(ScriptedDataService, FailsOnDemandAndRecordsServerMethodsInOrder) {
  ScriptedDataService svc;
  svc.setConnectId(77);
  svc.answerPrefix(QStringLiteral("Select"), oneRow({"KQ"}, {Value::integer(1)}));
  svc.SendIPHostname(QStringLiteral("MAC:00AA IP:10.0.0.5"), QStringLiteral("PC-01UserName:sv"));
  EXPECT_EQ(svc.Connect(QStringLiteral("B"), QStringLiteral("M"), QStringLiteral("H"), QStringLiteral("I")), 77);
  svc.failNext(QStringLiteral("Lỗi một lần"));
  EXPECT_THROW(svc.open(QStringLiteral("Select 1")), DataError);
  EXPECT_NO_THROW(svc.open(QStringLiteral("Select 1")));
  svc.failOnPrefix(QStringLiteral("Exec SP_SVDK"), QStringLiteral("Không được phép"));
  svc.failMethod(QStringLiteral("DisConnect"), QStringLiteral("mất mạng"));
  try {
    svc.open(QStringLiteral("Exec SP_SVDK_LogOff 5"));
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Không được phép"));
  }
  EXPECT_THROW(svc.DisConnect(77, QStringLiteral("B"), QStringLiteral("M")), DataError);
  // The reversal is by code point, so the emoji's surrogate pair stays together.
  EXPECT_EQ(svc.ReverseString(QStringLiteral("ab😀c")), QStringLiteral("c😀ba"));

  QStringList methods;
  // Every call is logged by method name in call order, failed ones included.
  for (const auto& c : svc.calls()) methods << c.method;
  EXPECT_EQ(methods, (QStringList{"SendIPHostname", "Connect", "Open", "Open", "Open", "DisConnect", "ReverseString"}));
  // Entry 5 is DisConnect, and its integer id is logged as text.
  EXPECT_EQ(svc.calls()[5].args, (QStringList{"77", "B", "M"}));
  EXPECT_EQ(svc.count(QStringLiteral("Open")), 3);
}

// Scripted answers are taken in the order they were given for each kind, while message needs no
// answer. A question or file dialog with no answer left throws UnscriptedDialog.
TEST(ScriptedDialogs, AnswersInOrderRecordsWhatWasShownAndRefusesUnscriptedQuestions) {
  ScriptedDialogs d;
  d.answerInput(QStringLiteral("3F2A1"));
  d.answerInput(std::nullopt);
  d.answerQuestion(true);
  d.message(1);
  EXPECT_EQ(d.inputBox(QStringLiteral("Xác nhận"), QStringLiteral("Nhập mã"), QString()), QStringLiteral("3F2A1"));
  EXPECT_EQ(d.inputBox(QStringLiteral("Xác nhận"), QStringLiteral("Nhập mã"), QStringLiteral("x")), std::nullopt);
  EXPECT_TRUE(d.question(QStringLiteral("Hỏi"), QStringLiteral("Xóa?")));
  EXPECT_TRUE(d.allAnswersUsed());
  EXPECT_THROW(d.question(QStringLiteral("Hỏi"), QStringLiteral("Lần nữa?")), UnscriptedDialog);
  EXPECT_THROW(d.openFile(QStringLiteral("Chọn ảnh"), QStringLiteral("*.jpg")), UnscriptedDialog);
  EXPECT_EQ(d.messages(), QStringList{"1"});
  // There are six entries: the message, two inputs, the answered question and the two refused
  // dialogs, so refusals are recorded as well. Entry 2 is the second input.
  ASSERT_EQ(d.shown().size(), 6u);
  EXPECT_EQ(d.shown()[2].initial, QStringLiteral("x"));
}

// The clock starts at 23:59:30 on a Sunday (weekday 7), so advancing crosses midnight into Monday.
TEST(FakeClock, AdvanceRunsDueTicksInTimeOrderAndStopsWhenAsked) {
  FakeClock clock(QDateTime(QDate(2023, 7, 16), QTime(23, 59, 30)));
  EXPECT_EQ(clock.weekday(), 7);
  QStringList log;
  const auto minute = clock.startTimer(std::chrono::seconds(60), [&] { log << "phút " + clock.now().toString("HH:mm:ss"); });
  int gauge = 0;
  Clock::TimerId fast = 0;
  // fast is assigned before any tick can run, and the lambda captures it by reference, so the
  // third tick stops the right timer.
  fast = clock.startTimer(std::chrono::milliseconds(5), [&] {
    if (++gauge == 3) clock.stopTimer(fast);  // a tick may stop its own timer
  });
  // 150 seconds fire the minute timer at 60 s and 120 s. The log reads 00:00:30 and 00:01:30, so
  // now() already holds each tick's time when its callback runs.
  clock.advance(std::chrono::seconds(150));
  EXPECT_EQ(gauge, 3);
  EXPECT_FALSE(clock.isRunning(fast));
  EXPECT_EQ(log, (QStringList{"phút 00:00:30", "phút 00:01:30"}));
  EXPECT_EQ(clock.today(), QDate(2023, 7, 17));
  EXPECT_EQ(clock.weekday(), 1);
  // fire runs the timer's callback on demand, adding a third entry; the interval stays the one it
  // was started with.
  clock.fire(minute);
  EXPECT_EQ(log.size(), 3);
  EXPECT_EQ(clock.interval(minute), std::chrono::milliseconds(60000));
}
