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
  // For those: the result's columns, "Name:t" with t one of i f b d x (text
  // when untyped), "*Object" for the columns the catalog declares for
  // Object; and the rows the fixture gives.
  std::string columns;
  int rows = -1;
};

const std::vector<ClientStatement>& clientStatements();

// The profile update with all 66 named parameters.
std::string profileUpdateStatement(bool declareComplete);

}  // namespace qzv::test
