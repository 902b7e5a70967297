// qzv-server: the application server and its operator commands.
#include <CLI/CLI.hpp>

#include "server/tools/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"qzv-server: application server of the training-management system"};
  app.require_subcommand(0, 1);
  qzv::tools::registerCommands(app);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) return qzv::tools::runDefault();
  return qzv::tools::exitCode();
}
