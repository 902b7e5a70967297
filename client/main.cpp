/*
 * Program entry: passes the command line to runProgram and returns its exit code.
 */
#include "client/app/program.h"

int main(int argc, char** argv) { return qzv::client::runProgram(argc, argv); }
