#include "client/identity/identity.h"

#include <pwd.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <cerrno>

namespace qzv::client {
namespace {

QString hexBytes(const unsigned char* p, int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
  return s;
}

}  // namespace

int systemTimeUuid(unsigned char* out) { return uuid_generate_time_safe(out); }

QString GetMacAddress(const TimeUuidGenerator& generate) {
  unsigned char a[16], b[16];
  // -1 only says the clock sequence was not coordinated with other
  // processes: the node is the card's all the same.
  for (unsigned char* u : {a, b})
    if (int rc = generate(u); rc != 0 && rc != -1) return {};
  for (int i = 10; i < 16; ++i)
    if (a[i] != b[i]) return {};
  // Without a card libuuid draws a random node with the multicast bit set,
  // which no card address has.
  if (a[10] & 0x01) return {};
  return hexBytes(a + 10, 6);
}

QString GetMacAddress() { return GetMacAddress(systemTimeUuid); }

QString Get_MACAddress() {
  uuid_t u;
  uuid_generate_random(u);
  return hexBytes(u + 10, 6);
}

QString GetMotherBoardSerial(const QString& path) {
  QFile f(path);
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly)) {
    // Many systems expose the serial to the administrator only: treat it as absent.
    if (f.error() == QFileDevice::OpenError && (errno == EACCES || errno == EPERM)) return {};
    throw IdentityError("GetMotherBoardSerial: " + f.errorString().toStdString());
  }
  QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) throw IdentityError("GetMotherBoardSerial: " + f.errorString().toStdString());
  return QString::fromUtf8(data).trimmed();
}

QString GetMotherBoardSerial() { return GetMotherBoardSerial(QStringLiteral("/sys/class/dmi/id/board_serial")); }

QString GetHostName() { return QHostInfo::localHostName(); }

QString GetIP() {
  QString loopback;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
    if (a.isLoopback()) {
      if (loopback.isEmpty()) loopback = a.toString();
      continue;
    }
    return a.toString();
  }
  return loopback;
}

QString GetCurrentUserName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name).trimmed();
  return qEnvironmentVariable("USER").trimmed();
}

QString machineLabel(Identity& id) {
  // Asked in order: a later source is not consulted once one answers.
  if (QString v = id.macAddress(); !v.isEmpty()) return v;
  if (QString v = id.motherBoardSerial(); !v.isEmpty()) return v;
  if (QString v = id.hostName(); !v.isEmpty()) return v;
  return id.currentUserName();
}

}  // namespace qzv::client
