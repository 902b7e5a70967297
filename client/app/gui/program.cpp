#include <QApplication>
#include <QLabel>

#include "client/app/program.h"

namespace qzv::client {

int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Phần mềm Đăng ký học phần"));
  label.show();
  return app.exec();
}

}  // namespace qzv::client
