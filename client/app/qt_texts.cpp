/*
 * Loads the embedded Qt translation into a translator owned by app. If loading or installing
 * fails, it deletes the translator and returns null.
 */
#include "client/app/qt_texts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace qzv::client {

QTranslator* installQtTexts(QCoreApplication& app) {
  auto* texts = new QTranslator(&app);
  if (!texts->load(QStringLiteral(":/translations/qzv_qt_vi.qm")) || !QCoreApplication::installTranslator(texts)) {
    delete texts;
    return nullptr;
  }
  return texts;
}

}  // namespace qzv::client
