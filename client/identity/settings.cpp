/*
 * Keeps named settings either in QSettings or in an in-memory map, and stores them scrambled
 * through qzv::ERSAS and read back through qzv::DRSAS. Text passes through std::string as UTF-8 in
 * both directions.
 */
#include "client/identity/settings.h"

#include <QSettings>

#include "common/registry_scramble.h"

namespace qzv::client {
namespace {
const QString kOrganization = QStringLiteral("QZV_QLDT2021");
}  // namespace

NativeSettings::NativeSettings() = default;

std::optional<QString> NativeSettings::rawValue(const QString& name) const {
  // Each call builds its own QSettings under one organization name. setRawValue syncs at once, so
  // the next fresh object reads the value.
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganization);
  if (!s.contains(name)) return std::nullopt;
  return s.value(name).toString();
}

void NativeSettings::setRawValue(const QString& name, const QString& text) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganization);
  s.setValue(name, text);
  s.sync();
}

std::optional<QString> MemorySettings::rawValue(const QString& name) const {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void Write_Registry_Key(Settings& settings, const QString& key, const QString& value) {
  settings.setRawValue(key, QString::fromStdString(qzv::ERSAS(value.toStdString())));
}

QString Read_Registry_Key(const Settings& settings, const QString& key) {
  std::optional<QString> raw = settings.rawValue(key);
  // A missing or empty stored text answers empty without being unscrambled. Anything else is
  // unscrambled, then trimmed.
  if (!raw || raw->isEmpty()) return {};
  return QString::fromStdString(qzv::DRSAS(raw->toStdString())).trimmed();
}

}  // namespace qzv::client
