/*
 * Turns each error kind into its short name and builds the SqlError values a client statement can
 * raise, each with its fixed message text, so every caller gets the same wording for the same
 * kind.
 */
#include "server/sql/error.h"

namespace qzv::sql {

std::string_view errorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Syntax:
      return "syntax";
    case ErrorKind::ProcedureNotFound:
      return "procedure-not-found";
    case ErrorKind::InvalidObject:
      return "invalid-object";
    case ErrorKind::InvalidColumn:
      return "invalid-column";
    case ErrorKind::Refused:
      return "refused";
    case ErrorKind::UndeclaredVariable:
      return "undeclared-variable";
    case ErrorKind::BadArgument:
      return "bad-argument";
    case ErrorKind::Unsupported:
      return "unsupported";
    case ErrorKind::ProcedureFailed:
      return "procedure-failed";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast to ErrorKind,
  // since every named kind returns above.
  return "unknown";
}

// The position is a byte offset into the batch text and travels with the error so the caller can
// point at the token.
SqlError syntaxError(std::string_view near, std::size_t position) {
  return SqlError(ErrorKind::Syntax, "Incorrect syntax near '" + std::string(near) + "'.", position);
}

SqlError procedureNotFound(std::string_view name) {
  return SqlError(ErrorKind::ProcedureNotFound, "Could not find stored procedure '" + std::string(name) + "'.");
}

SqlError invalidObject(std::string_view name) {
  return SqlError(ErrorKind::InvalidObject, "Invalid object name '" + std::string(name) + "'.");
}

SqlError invalidColumn(std::string_view name) {
  return SqlError(ErrorKind::InvalidColumn, "Invalid column name '" + std::string(name) + "'.");
}

SqlError refused(std::string_view what, std::size_t position) {
  return SqlError(ErrorKind::Refused, "Statement refused: " + std::string(what) + ".", position);
}

SqlError undeclaredVariable(std::string_view name) {
  return SqlError(ErrorKind::UndeclaredVariable, "Must declare the scalar variable \"" + std::string(name) + "\".");
}

SqlError badArgument(std::string message) { return SqlError(ErrorKind::BadArgument, std::move(message)); }

SqlError unsupported(std::string_view what) {
  return SqlError(ErrorKind::Unsupported,
                  "Statement refused: " + std::string(what) + " cannot be run on this database.");
}

// Reported under the BadArgument kind rather than a kind of its own, so callers that switch on
// kind treat overflow as a bad value.
SqlError arithmeticOverflow() {
  return SqlError(ErrorKind::BadArgument, "Arithmetic overflow error converting expression to data type bigint.");
}

}  // namespace qzv::sql
