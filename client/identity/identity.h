#pragma once
// What the client tells the server about the machine it runs on. Every
// function answers empty text when the value cannot be found, except
// GetMotherBoardSerial, whose read failures are errors for the caller.

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qzv::client {

class IdentityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes one time-based UUID into `out` (16 bytes) and answers as
// uuid_generate_time_safe does: 0 when made in step with other processes,
// -1 when not (no uuidd), which is still a good identifier.
using TimeUuidGenerator = std::function<int(unsigned char* out)>;
int systemTimeUuid(unsigned char* out);

// Network card address: the node of a time-based UUID, 12 upper-case hex
// digits; empty when the machine has no card (the generator then made up a
// node and marked it multicast) or the node is not stable.
QString GetMacAddress();
QString GetMacAddress(const TimeUuidGenerator& generate);
// 12 upper-case hex digits of a fresh random GUID: different on every call.
QString Get_MACAddress();
// Mainboard serial as the system exposes it; empty when absent or not
// readable by this user; other read failures throw IdentityError.
QString GetMotherBoardSerial();
QString GetMotherBoardSerial(const QString& path);
QString GetHostName();
// First non-loopback IPv4 address, else the loopback one, else empty.
QString GetIP();
QString GetCurrentUserName();

// Seam over the functions above so windows can be tested on any machine.
class Identity {
 public:
  virtual ~Identity() = default;
  virtual QString macAddress() = 0;
  virtual QString randomMacAddress() = 0;
  virtual QString motherBoardSerial() = 0;
  virtual QString hostName() = 0;
  virtual QString ip() = 0;
  virtual QString currentUserName() = 0;
};

class SystemIdentity : public Identity {
 public:
  QString macAddress() override { return GetMacAddress(); }
  QString randomMacAddress() override { return Get_MACAddress(); }
  QString motherBoardSerial() override { return GetMotherBoardSerial(); }
  QString hostName() override { return GetHostName(); }
  QString ip() override { return GetIP(); }
  QString currentUserName() override { return GetCurrentUserName(); }
};

// Fixed answers for tests; an empty boardError means no failure.
struct FakeIdentity : Identity {
  QString mac = "0A1B2C3D4E5F", randomMac = "FFEEDDCCBBAA", board = "BOARD-1", host = "pc-01", address = "10.0.0.5",
          user = "sinhvien", boardError;
  QString macAddress() override { return mac; }
  QString randomMacAddress() override { return randomMac; }
  QString motherBoardSerial() override {
    if (!boardError.isEmpty()) throw IdentityError(boardError.toStdString());
    return board;
  }
  QString hostName() override { return host; }
  QString ip() override { return address; }
  QString currentUserName() override { return user; }
};

// The machine label sent with every change: the first non-empty of the
// MAC, the board serial and the host name, else the user name.
QString machineLabel(Identity& id);

}  // namespace qzv::client
