#include "client/app/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace qzv::client {
namespace {

// Whether process `pid` runs on this computer as the program `app`.
bool runsHere(qint64 pid, const QString& app) {
  if (pid <= 0) return false;
#ifdef Q_OS_LINUX
  const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(pid));
  if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) return false;
  const QString target = exe.symLinkTarget();
  // Unreadable (another user's process): count it as running.
  if (target.isEmpty()) return true;
  return app.isEmpty() || QFileInfo(target).fileName() == QFileInfo(app).fileName();
#elif defined(Q_OS_UNIX)
  Q_UNUSED(app);
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
  Q_UNUSED(app);
  return true;
#endif
}

}  // namespace

QString instanceLockPath(const QString& folder) {
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return QDir(dir).filePath(QStringLiteral("DataSnapClient Velmora.lock"));
}

InstanceLock takeInstanceLock(QLockFile& lock) {
  // A running copy holds the lock for hours: age alone never makes it stale.
  // Qt itself takes over the lock of a dead process of this computer.
  lock.setStaleLockTime(0);
  if (lock.tryLock(0)) return InstanceLock::Taken;
  if (lock.error() != QLockFile::LockFailedError) return InstanceLock::Unusable;

  qint64 pid = 0;
  QString host, app;
  bool gone = false;
  if (!lock.getLockInfo(&pid, &host, &app)) {
    // Empty or damaged. A copy starting right now writes its line at once:
    // look again after a moment before calling it abandoned.
    QThread::msleep(300);
    if (lock.tryLock(0)) return InstanceLock::Taken;
    gone = !lock.getLockInfo(&pid, &host, &app) || !runsHere(pid, app);
  } else {
    // Qt has already checked a holder of this computer's name; one written
    // under another name (the computer was renamed) is checked here.
    gone = !runsHere(pid, app);
  }
  if (!gone) return InstanceLock::HeldByCopy;
  lock.removeStaleLockFile();
  if (lock.tryLock(0)) return InstanceLock::Taken;
  return lock.error() == QLockFile::LockFailedError ? InstanceLock::HeldByCopy : InstanceLock::Unusable;
}

}  // namespace qzv::client
