/*
 * Builds the qzv-server command line: each subcommand is registered on one CLI::App, and most
 * callbacks get a pointer to the file-level `g_exit` to record their result. The caller parses
 * arguments, which runs the chosen callback, then reads the result with exitCode(). runDefault
 * starts the server with default settings. The scramble subcommand prints a credential text
 * scrambled for a given or the current day.
 */
#include "server/tools/commands.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "common/scramble.h"
#include "server/tools/query_command.h"

namespace qzv::tools {
namespace {

int g_exit = 0;

struct ScrambleOptions {
  std::string keyText, ivText, date, text;
};

// Accepts up to 4, 2 and 2 digits and checks only that the month is 1–12 and the day 1–31, not
// whether the day exists in that month.
bool parseDate(const std::string& s, Date& d) {
  return std::sscanf(s.c_str(), "%4d-%2d-%2d", &d.year, &d.month, &d.day) == 3 && d.month >= 1 && d.month <= 12 &&
         d.day >= 1 && d.day <= 31;
}

void addScramble(CLI::App& app) {
  auto opt = std::make_shared<ScrambleOptions>();
  auto* cmd = app.add_subcommand("scramble", "Print a credential text scrambled for one day (diagnoses a client "
                                             "refused because its clock shows another date)");
  cmd->add_option("--key-text", opt->keyText, "Scrambling key text")->required();
  cmd->add_option("--iv-text", opt->ivText, "Scrambling IV text")->required();
  cmd->add_option("--date", opt->date, "Day as YYYY-MM-DD (default: today)");
  cmd->add_option("text", opt->text, "Text to scramble")->required();
  cmd->callback([opt] {
    Date d = localToday();
    // Without --date, today's local date is used; a bad --date sets exit code 1 and prints nothing
    // on stdout.
    if (!opt->date.empty() && !parseDate(opt->date, d)) {
      std::cerr << "scramble: bad --date '" << opt->date << "', expected YYYY-MM-DD\n";
      g_exit = 1;
      return;
    }
    std::cout << MaHoa_3DES_KhoaK(opt->text, opt->keyText, opt->ivText, d) << "\n";
    g_exit = 0;
  });
}

}  // namespace

void registerCommands(CLI::App& app) {
  addScramble(app);
  addServe(app, &g_exit);
  addQuery(app, &g_exit);
  addInitDemo(app);
  addOutbox(app, &g_exit);
  addCheckAndMigrate(app, &g_exit);
  addBackupAndRestore(app, &g_exit);
  addActivationCodes(app, &g_exit);
  addWaitlist(app, &g_exit);
}

int runDefault() { return serveWithDefaults(); }

int exitCode() { return g_exit; }

}  // namespace qzv::tools
