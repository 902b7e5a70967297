#pragma once
// The operator commands of qzv-server (serve, init-demo, query, scramble, outbox,
// check, migrate, backup, restore).
#include <CLI/CLI.hpp>

#include <ostream>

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
// Runs when no subcommand is named (serve with its defaults).
int runDefault();
// Exit code of the subcommand that ran.
int exitCode();

}  // namespace qzv::tools
