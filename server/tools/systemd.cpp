/*
 * Wraps the systemd notify call and the journal log sink behind QZV_HAVE_SYSTEMD, so a build
 * without libsystemd compiles, ignores notices and rejects only the journal target.
 */
#include "server/tools/systemd.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

#ifdef QZV_HAVE_SYSTEMD
#include <spdlog/sinks/systemd_sink.h>
#include <systemd/sd-daemon.h>
#endif

namespace qzv::tools {

void notifyServiceManager(const std::string& state) {
#ifdef QZV_HAVE_SYSTEMD
  sd_notify(0, state.c_str());
#else
  (void)state;
#endif
}

void useLogTarget(const std::string& target) {
  // An unknown name throws even in a build that has no journal support.
  if (target.empty() || target == "console") return;
  if (target != "journal") throw std::runtime_error("--log is console or journal, not '" + target + "'");
#ifdef QZV_HAVE_SYSTEMD
  // The journal keeps its own time and priority; the identifier names us.
  auto sink = std::make_shared<spdlog::sinks::systemd_sink_mt>("qzv-server");
  auto logger = std::make_shared<spdlog::logger>("qzv-server", sink);
  // The new logger keeps the current level, so changing the target leaves the verbosity as it was.
  logger->set_level(spdlog::default_logger()->level());
  spdlog::set_default_logger(logger);
#else
  throw std::runtime_error("this build has no journal support (libsystemd)");
#endif
}

}  // namespace qzv::tools
