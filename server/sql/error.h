#pragma once
// The one closed list of errors a client statement can meet. The service
// layer maps each kind to a status code in one place, so the numbers are
// stable: add new kinds at the end, never renumber.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qzv::sql {

enum class ErrorKind : int {
  Syntax = 1,              // Incorrect syntax near 'X'.
  ProcedureNotFound = 2,   // Could not find stored procedure 'X'.
  InvalidObject = 3,       // Invalid object name 'X'.
  InvalidColumn = 4,       // Invalid column name 'X'.
  Refused = 5,             // a form outside the accepted subset
  UndeclaredVariable = 6,  // Must declare the scalar variable "@X".
  BadArgument = 7,         // wrong procedure/function arguments or values
  Unsupported = 8,         // a form the backend's generator cannot express
  ProcedureFailed = 9,     // a procedure or app-level function reported failure
};

std::string_view errorKindName(ErrorKind kind);

class SqlError : public std::runtime_error {
 public:
  SqlError(ErrorKind kind, std::string message, std::size_t position = npos)
      : std::runtime_error(std::move(message)), kind_(kind), position_(position) {}
  ErrorKind kind() const { return kind_; }
  // Byte offset into the batch text, npos when the error has no place.
  std::size_t position() const { return position_; }
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  ErrorKind kind_;
  std::size_t position_;
};

// The texts, in one place.
SqlError syntaxError(std::string_view near, std::size_t position);
SqlError procedureNotFound(std::string_view name);
SqlError invalidObject(std::string_view name);
SqlError invalidColumn(std::string_view name);
SqlError refused(std::string_view what, std::size_t position = SqlError::npos);
SqlError undeclaredVariable(std::string_view name);
SqlError badArgument(std::string message);
SqlError unsupported(std::string_view what);
SqlError arithmeticOverflow();

}  // namespace qzv::sql
