#pragma once
// The operator commands of qzv-server (serve, init-demo, query, scramble, outbox,
// check, migrate, backup, restore, activation-codes, waitlist, raise-capacity).
#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "server/store/connection.h"

namespace qzv::tools {

void registerCommands(CLI::App& app);
void addInitDemo(CLI::App& app);               // init_demo_command.cpp
void addServe(CLI::App& app, int* exitCode);  // serve_command.cpp
int serveWithDefaults();                       // serve_command.cpp
void addOutbox(CLI::App& app, int* exitCode);  // outbox_command.cpp
int printOutbox(store::Database& db, int limit, std::ostream& out);
void addCheckAndMigrate(CLI::App& app, int* exitCode);  // check_command.cpp
int checkDatabase(store::Database& db, std::ostream& out);
void addBackupAndRestore(CLI::App& app, int* exitCode);  // backup_command.cpp
// activation_command.cpp
struct ActivationCode {
  std::string maSV, name, lop, code;
  DateTime expires;
};
// New first-password codes for the named students and every student of the
// named classes still on the initial password; the others are listed in
// `skipped` with the reason.
std::vector<ActivationCode> issueActivationCodes(store::Database& db, const std::vector<std::string>& students,
                                                 const std::vector<std::string>& classes, int days,
                                                 const DateTime& now, std::vector<std::string>* skipped = nullptr);
void addActivationCodes(CLI::App& app, int* exitCode);
void addWaitlist(CLI::App& app, int* exitCode);  // waitlist_command.cpp: waitlist, raise-capacity
int printWaitingList(store::Database& db, const std::string& section, std::ostream& out);
// Runs when no subcommand is named (serve with its defaults).
int runDefault();
// Exit code of the subcommand that ran.
int exitCode();

}  // namespace qzv::tools
