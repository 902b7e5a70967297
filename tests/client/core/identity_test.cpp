#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "common/registry_scramble.h"

using namespace qzv::client;

namespace {

const QRegularExpression kHex12(QStringLiteral("^[0-9A-F]{12}$"));

TEST(Identity, MacForms) {
  QString mac = GetMacAddress();
  EXPECT_TRUE(mac.isEmpty() || kHex12.match(mac).hasMatch()) << mac.toStdString();
  QString r1 = Get_MACAddress(), r2 = Get_MACAddress();
  EXPECT_TRUE(kHex12.match(r1).hasMatch());
  EXPECT_NE(r1, r2);
}

TEST(Identity, BoardSerialFile) {
  QTemporaryDir dir;
  EXPECT_EQ(GetMotherBoardSerial(dir.filePath("absent")), QString());
  QFile f(dir.filePath("serial"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("  MB-12345 \n");
  f.close();
  EXPECT_EQ(GetMotherBoardSerial(f.fileName()), "MB-12345");
  // A directory where the file should be cannot be read: an error, not a value.
  EXPECT_THROW(GetMotherBoardSerial(dir.path()), IdentityError);
}

TEST(Identity, MachineLabelTakesFirstNonEmpty) {
  FakeIdentity id;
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
  EXPECT_EQ(GetCurrentUserName(), GetCurrentUserName().trimmed());
}

class NativeSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  }
  QTemporaryDir dir;
};

TEST_F(NativeSettingsTest, RoundTripStoresScrambledNumbers) {
  NativeSettings s;
  Write_Registry_Key(s, "TraCuu", "111");
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");
  QString stored = *s.rawValue("TraCuu");
  EXPECT_EQ(stored.split(' ', Qt::SkipEmptyParts).size(), 251);
  Write_Registry_Key(s, "TraCuu", "111");
  EXPECT_NE(*s.rawValue("TraCuu"), stored);
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");
}

TEST_F(NativeSettingsTest, MissingValueIsEmptyAndCreatesNothing) {
  NativeSettings s;
  EXPECT_EQ(Read_Registry_Key(s, "ReLoadSinhVien"), QString());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(Settings, RefusesOutsideTheModel) {
  MemorySettings s;
  EXPECT_THROW(Write_Registry_Key(s, "TraCuu", ""), qzv::ScrambleError);
  EXPECT_THROW(Write_Registry_Key(s, "TraCuu", QString(249, 'x')), qzv::ScrambleError);
  s.values["TraCuu"] = "not numbers";
  EXPECT_THROW(Read_Registry_Key(s, "TraCuu"), qzv::ScrambleError);
  s.values["TraCuu"] = QString::fromStdString(qzv::ERSAS("  111  "));
  EXPECT_EQ(Read_Registry_Key(s, "TraCuu"), "111");  // trimmed on read
}

}  // namespace
