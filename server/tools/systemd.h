#pragma once
// The service manager's side of `serve`: readiness and stop notices
// (sd_notify; nothing happens outside a systemd service) and log lines
// straight to the journal.
#include <string>

namespace qzv::tools {

// "READY=1", "STOPPING=1", "STATUS=..."; a no-op without NOTIFY_SOCKET or
// without libsystemd at build time.
void notifyServiceManager(const std::string& state);

// Sends spdlog's default logger to the journal ("journal") or leaves it on
// standard error ("console"). Throws std::runtime_error for another name
// or when the build has no journal support.
void useLogTarget(const std::string& target);

}  // namespace qzv::tools
