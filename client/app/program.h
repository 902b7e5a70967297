#pragma once
namespace qzv::client {
// Program start: single instance, main window, message loop.
int runProgram(int argc, char** argv);
}  // namespace qzv::client
