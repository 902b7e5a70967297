#pragma once
// Every statement text the client sends, with sample values in place of
// the typed or read ones, byte for byte (doubled blanks, tabs, trailing
// blanks included).

#include <string>
#include <vector>

namespace qzv::test {

struct ClientStatement {
  std::string text;
  // Expected SQLite text when the test catalog implements the objects;
  // empty when the objects are declared only.
  std::string sqlite;
};

const std::vector<ClientStatement>& clientStatements();

// The profile update with all 66 named parameters.
std::string profileUpdateStatement(bool declareComplete);

}  // namespace qzv::test
