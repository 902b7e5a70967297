#pragma once
// Statements of a batch: SET DATEFORMAT, Declare, Select @v = ..., Exec and
// one query.

#include <string>
#include <variant>
#include <vector>

#include "server/sql/ast_select.h"

namespace qzv::sql {

struct SetDateFormat {
  std::string format;  // dmy, mdy, ymd, ...
  bool operator==(const SetDateFormat&) const = default;
};

struct Declare {
  std::string variable;  // @name
  TypeName type;
  bool operator==(const Declare&) const = default;
};

struct Assign {
  std::string variable;
  Expr value;
  bool operator==(const Assign&) const = default;
};

struct ExecArgument {
  std::string name;  // @name, empty for a positional argument
  Expr value;
  bool operator==(const ExecArgument&) const = default;
};

struct Exec {
  std::string schema;
  std::string procedure;
  std::vector<ExecArgument> args;
  bool operator==(const Exec&) const = default;
};

struct Query {
  SelectQuery select;
  bool operator==(const Query&) const = default;
};

using Statement = std::variant<SetDateFormat, Declare, Assign, Exec, Query>;

struct Batch {
  std::vector<Statement> statements;
  bool operator==(const Batch&) const = default;
};

}  // namespace qzv::sql
