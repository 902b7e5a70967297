/*
 * Checks that every single quote is doubled, and that quoted and nQuoted wrap text in quotes,
 * nQuoted with an N before it.
 */
#include <gtest/gtest.h>

#include "common/sql_text.h"

TEST(SqlText, DoublesSingleQuotes) {
  EXPECT_EQ(qzv::doubleQuotes("O'Neil''s"), "O''Neil''''s");
  EXPECT_EQ(qzv::quoted("x'); DROP TABLE SinhVien;--"), "'x''); DROP TABLE SinhVien;--'");
  EXPECT_EQ(qzv::nQuoted("Nguyễn"), "N'Nguyễn'");
  EXPECT_EQ(qzv::quoted(""), "''");
}
