#pragma once
// The one-copy-per-computer rule: a lock file in the user's runtime folder.
// A copy that is gone (killed, crashed, from before a restart, or a lock
// file it never finished writing) never keeps the next start out.

#include <QString>

class QLockFile;

namespace qzv::client {

enum class InstanceLock {
  Taken,      // this copy runs
  HeldByCopy, // another running copy holds it: end without a word
  Unusable,   // the folder cannot hold a lock: run without the rule
};

// The lock file's path: "DataSnapClient Velmora.lock" in `folder`, or in the
// runtime folder when `folder` is empty.
QString instanceLockPath(const QString& folder = {});

// Takes `lock`, taking it over from a holder that no longer runs.
InstanceLock takeInstanceLock(QLockFile& lock);

}  // namespace qzv::client
