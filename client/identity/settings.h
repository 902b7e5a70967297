#pragma once
// The two local settings (TraCuu, ReLoadSinhVien), kept scrambled under the
// key Software\QZV_QLDT2021 of the current user.

#include <QString>
#include <map>
#include <optional>

namespace qzv::client {

class Settings {
 public:
  virtual ~Settings() = default;
  // The stored text of a value; nullopt when the key or value is missing.
  virtual std::optional<QString> rawValue(const QString& name) const = 0;
  virtual void setRawValue(const QString& name, const QString& text) = 0;
};

// QSettings in the platform's native format, user scope (the registry key
// HKCU\Software\QZV_QLDT2021 on Windows, ~/.config/QZV_QLDT2021.conf here).
class NativeSettings : public Settings {
 public:
  NativeSettings();
  std::optional<QString> rawValue(const QString& name) const override;
  void setRawValue(const QString& name, const QString& text) override;
};

class MemorySettings : public Settings {
 public:
  std::optional<QString> rawValue(const QString& name) const override;
  void setRawValue(const QString& name, const QString& text) override { values[name] = text; }
  std::map<QString, QString> values;
};

// Stores Value scrambled; values outside the store's model (empty, longer
// than 248 characters) throw qzv::ScrambleError.
void Write_Registry_Key(Settings& settings, const QString& key, const QString& value);
// Unscrambled and trimmed content, empty when missing; a stored text that is
// not a list of numbers (or breaks the model) throws qzv::ScrambleError.
QString Read_Registry_Key(const Settings& settings, const QString& key);

}  // namespace qzv::client
