/*
 * Tests how the client names the machine and stores its settings. GetMacAddress takes the node
 * bytes of a time-based UUID from an injected generator, and its result is also checked against
 * this machine's network cards. Other cases cover board serial files, the label fallback order,
 * and host and user names. Values written with Write_Registry_Key are stored as scrambled numbers,
 * both in native QSettings redirected to a temporary folder and in MemorySettings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "common/registry_scramble.h"

using namespace qzv::client;

namespace {

// The form every MAC in these tests must have: twelve uppercase hex digits.
const QRegularExpression kHex12(QStringLiteral("^[0-9A-F]{12}$"));

// What the generator may hand back: the node (bytes 10..15) decides.
TEST(Identity, MacFromTheTimeBasedNode) {
  // The generator fills 16 bytes. Bytes 0..9 change with each call and bytes 10..15 are the case's
  // node, and the return code is rc. A node with the low bit of its first byte set, as 0x5B and
  // 0x01 have, gives an empty MAC whatever rc is. A unicast node is returned even when rc is -1.
  struct Case {
    const char* name;
    int rc;
    unsigned char node[6];
    bool nodeChanges;
    QString mac;
  } cases[] = {
      {"synchronised", 0, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false, "001A2B3C4D5E"},
      {"not synchronised", -1, {0x02, 0xFC, 0x00, 0x00, 0x00, 0x01}, false, "02FC00000001"},
      {"random multicast node", -1, {0x5B, 0x11, 0x22, 0x33, 0x44, 0x55}, false, ""},
      {"random multicast node, synchronised", 0, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, false, ""},
      {"node differs between calls", 0, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    auto generate = [&](unsigned char* out) {
      for (int i = 0; i < 10; ++i) out[i] = static_cast<unsigned char>(0xA0 + calls + i);
      for (int i = 0; i < 6; ++i) out[10 + i] = c.node[i];
      // Flips the top bit of the last node byte on the second call only. The empty result shows
      // that GetMacAddress generates more than once and rejects a node that differs.
      if (c.nodeChanges && calls == 1) out[15] ^= 0x80;
      ++calls;
      return c.rc;
    };
    EXPECT_EQ(GetMacAddress(generate), c.mac);
  }
}

// On this machine: a card with an IPv4 address is what the node is taken
// from, so its address must come back.
TEST(Identity, MacOfThisMachine) {
  QStringList cards;
  bool cardWithAddress = false;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    // Hardware addresses are reduced to the same colon-free uppercase form, skipping malformed and
    // all-zero ones.
    QString hw = i.hardwareAddress().remove(':').toUpper();
    if (!kHex12.match(hw).hasMatch() || hw == "000000000000") continue;
    cards << hw;
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !(i.flags() & QNetworkInterface::IsLoopBack))
        cardWithAddress = true;
  }
  QString mac = GetMacAddress();
  // Only when some non-loopback card has an IPv4 address must the MAC be one of the cards'
  // addresses; otherwise it may be empty.
  if (cardWithAddress) EXPECT_TRUE(cards.contains(mac)) << mac.toStdString() << " not in " << cards.join(' ').toStdString();
  else EXPECT_TRUE(mac.isEmpty() || kHex12.match(mac).hasMatch()) << mac.toStdString();
  QString r1 = Get_MACAddress(), r2 = Get_MACAddress();
  EXPECT_TRUE(kHex12.match(r1).hasMatch());
  // Get_MACAddress gives a well-formed value that differs between two calls.
  EXPECT_NE(r1, r2);
}

TEST(Identity, BoardSerialFile) {
  QTemporaryDir dir;
  EXPECT_EQ(GetMotherBoardSerial(dir.filePath("absent")), QString());
  QFile f(dir.filePath("serial"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("  MB-12345 \n");
  f.close();
  // Surrounding spaces and the newline are trimmed, and a missing file gives an empty string.
  EXPECT_EQ(GetMotherBoardSerial(f.fileName()), "MB-12345");
  // A directory where the file should be cannot be read: an error, not a value.
  EXPECT_THROW(GetMotherBoardSerial(dir.path()), IdentityError);
}

TEST(Identity, MachineLabelTakesFirstNonEmpty) {
  FakeIdentity id;
  // The label takes the first non-empty of mac, board, host and user, in that order, from
  // FakeIdentity's values.
  EXPECT_EQ(machineLabel(id), "0A1B2C3D4E5F");
  id.mac.clear();
  EXPECT_EQ(machineLabel(id), "BOARD-1");
  id.board.clear();
  EXPECT_EQ(machineLabel(id), "pc-01");
  id.host.clear();
  EXPECT_EQ(machineLabel(id), "sinhvien");
}

TEST(Identity, HostAndUser) {
  EXPECT_FALSE(GetHostName().isEmpty());
  // The account's name as the system tools give it.
  QProcess id;
  // Runs "id -un" and waits up to 10 s for the account name to compare against.
  id.start("id", {"-un"});
  ASSERT_TRUE(id.waitForFinished(10000));
  const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
  ASSERT_FALSE(account.isEmpty());
  EXPECT_EQ(GetCurrentUserName(), account);
}

class NativeSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points native-format user settings at the temporary folder, so these tests neither read nor
    // change the real user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  }
  QTemporaryDir dir;
};

TEST_F(NativeSettingsTest, RoundTripStoresScrambledNumbers) {
  NativeSettings s;
  Write_Registry_Key(s, "TraCuu", "111");
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");
  QString stored = *s.rawValue("TraCuu");
  // "111" is stored as 251 space-separated numbers. Writing the same value again stores different
  // text that still reads back as "111".
  EXPECT_EQ(stored.split(' ', Qt::SkipEmptyParts).size(), 251);
  Write_Registry_Key(s, "TraCuu", "111");
  EXPECT_NE(*s.rawValue("TraCuu"), stored);
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");
}

TEST_F(NativeSettingsTest, MissingValueIsEmptyAndCreatesNothing) {
  NativeSettings s;
  EXPECT_EQ(Read_Registry_Key(s, "ReLoadSinhVien"), QString());
  // Reading a value that was never written leaves the settings folder empty.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(Settings, RefusesOutsideTheModel) {
  MemorySettings s;
  // An empty value and a 249-character value are refused on write, and stored text that is not
  // numbers is refused on read.
  EXPECT_THROW(Write_Registry_Key(s, "TraCuu", ""), qzv::ScrambleError);
  EXPECT_THROW(Write_Registry_Key(s, "TraCuu", QString(249, 'x')), qzv::ScrambleError);
  s.values["TraCuu"] = "not numbers";
  EXPECT_THROW(Read_Registry_Key(s, "TraCuu"), qzv::ScrambleError);
  s.values["TraCuu"] = QString::fromStdString(qzv::ERSAS("  111  "));
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");  // trimmed on read
}

}  // namespace
