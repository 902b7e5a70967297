#pragma once
// The one error type of the data layer. Its text is shown to the student as
// it is: for a server refusal it is the server's own message, unchanged.

#include <stdexcept>
#include <string>

#include <QString>

namespace qzv::client {

class DataError : public std::runtime_error {
 public:
  enum class Kind {
    Server,       // the server refused the statement or call; text is the server's
    Unavailable,  // no connection to the server
    Deadline,     // the server did not answer in time
    Session,      // credentials or session refused
    Cancelled,    // the caller cancelled the call (never shown)
    Usage,        // the program used a dataset wrongly (closed, missing column, read-only, ...)
  };

  explicit DataError(const std::string& message, Kind kind = Kind::Usage)
      : std::runtime_error(message), kind_(kind) {}
  explicit DataError(const QString& message, Kind kind = Kind::Usage)
      : DataError(message.toStdString(), kind) {}
  explicit DataError(const char* message, Kind kind = Kind::Usage) : DataError(std::string(message), kind) {}

  Kind kind() const { return kind_; }
  QString text() const { return QString::fromUtf8(what()); }

  // The same failure reported by a step: "<prefix>" + this text, as in
  // "Exec SP_SVDK_LogOn: " followed by the server's message.
  DataError withPrefix(const QString& prefix) const { return DataError(prefix + text(), kind_); }

 private:
  Kind kind_;
};

// Runs one step of an operation; a data failure is raised again as
// "<prefix>" + its text.
template <typename Fn>
auto step(const QString& prefix, Fn fn) {
  try {
    return fn();
  } catch (const DataError& e) {
    throw e.withPrefix(prefix);
  }
}

}  // namespace qzv::client
