#pragma once
#include <functional>
#include <optional>

#include <QString>

#include "client/data/grpc_data_service.h"

class QScreen;
class QWidget;

namespace qzv::client {

class TFDangKy;

// What a harness may change in a start of the program; the program itself
// runs with the defaults (its built-in server, the runtime folder).
struct ProgramOptions {
  std::optional<ConnectionSettings> server;
  QString lockFolder;
  // Runs once the main window is shown and the message loop is about to run.
  std::function<void(TFDangKy&)> started;
};

// Program start: single instance, main window, message loop.
int runProgram(int argc, char** argv, const ProgramOptions& options = {});

// The font of every window of the program (the layout tests use it too).
void setProgramFont();

// Shows the main window as the program does: the free area of `screen`
// (less a frame), then maximised.
void openMainWindow(QWidget& window, const QScreen* screen);
}  // namespace qzv::client
