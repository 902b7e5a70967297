#pragma once
// Tokens of a statement batch: views into the batch text, which must outlive them.

#include <cstddef>
#include <string>
#include <string_view>

namespace qzv::sql {

enum class TokenKind {
  Identifier,  // a name or a keyword (keywords are told apart by the parser)
  Variable,    // @name
  Parameter,   // :name (the blob parameter of file uploads)
  Number,      // 12 or 5.5
  String,      // '...' (text still quoted, '' not yet undone)
  NString,     // N'...'
  Symbol,      // ( ) , . * = <> < <= > >= + - / ;
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;
  std::size_t position = 0;

  // Keywords and names compare without regard to ASCII case.
  bool is(std::string_view word) const;
  bool isSymbol(std::string_view symbol) const { return kind == TokenKind::Symbol && text == symbol; }
};

// The value of a String or NString token: quotes removed, '' made one quote.
std::string stringValue(const Token& token);

}  // namespace qzv::sql
