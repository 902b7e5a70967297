#pragma once
// The operator commands of qzv-server (serve, init-demo, query, scramble).
#include <CLI/CLI.hpp>

namespace qzv::tools {

void registerCommands(CLI::App& app);
void addInitDemo(CLI::App& app);               // init_demo_command.cpp
void addServe(CLI::App& app, int* exitCode);  // serve_command.cpp
int serveWithDefaults();                       // serve_command.cpp
// Runs when no subcommand is named (serve with its defaults).
int runDefault();
// Exit code of the subcommand that ran.
int exitCode();

}  // namespace qzv::tools
