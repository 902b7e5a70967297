/*
 * Turns statement text into a flat token list ending in one End token, and refuses comments,
 * over-long text and stray characters before any parsing starts. Each token holds a view into the
 * caller's text plus its byte offset, which error messages report. scanString treats a doubled
 * quote as part of a string, and stringValue later strips the quotes and undoes the doubling.
 */
#include "server/sql/lexer.h"

#include "common/value.h"
#include "server/sql/error.h"

namespace qzv::sql {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

// Position just after the closing quote of the string starting at `open`.
std::size_t scanString(std::string_view text, std::size_t open) {
  // Scanning starts past the opening quote, and a doubled quote is skipped as one escaped
  // character, so 'it''s' ends at its last quote, not its second.
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  std::string_view tail = text.substr(open + 1);
  throw SqlError(ErrorKind::Syntax, "Unclosed quotation mark after the character string '" + std::string(tail) + "'.",
                 open);
}

}  // namespace

bool Token::is(std::string_view word) const { return kind == TokenKind::Identifier && equalsIgnoreCase(text, word); }

std::string stringValue(const Token& token) {
  std::string_view t = token.text;
  // The token already holds a whole quoted string from scanString, so once the N is dropped,
  // substr(1, size - 2) removes exactly the outer quotes.
  if (token.kind == TokenKind::NString) t.remove_prefix(1);
  t = t.substr(1, t.size() - 2);
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    out.push_back(t[i]);
    // For the inner text it''s, the first quote is kept and the second skipped, which gives it's.
    if (t[i] == '\'') ++i;  // '' stands for one quote
  }
  return out;
}

std::vector<Token> tokenize(std::string_view text) {
  if (text.size() > kMaxStatementBytes) throw refused("the statement is too long");
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto add = [&](TokenKind kind, std::size_t start, std::size_t end) {
    // The cap is checked before the push, so the list holds at most kMaxTokens tokens plus the End
    // token.
    if (tokens.size() >= kMaxTokens) throw refused("the statement is too long", start);
    tokens.push_back(Token{kind, text.substr(start, end - start), start});
    i = end;
  };
  while (i < text.size()) {
    char c = text[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if ((c == '-' && next == '-') || (c == '/' && next == '*')) throw refused("comments are not accepted", i);
    // This test comes before the name test; otherwise N'x' would lex as the identifier N followed
    // by a string.
    if ((c == 'N' || c == 'n') && next == '\'') {
      add(TokenKind::NString, i, scanString(text, i + 1));
    } else if (c == '\'') {
      add(TokenKind::String, i, scanString(text, i));
    } else if (isNameStart(c)) {
      std::size_t j = i + 1;
      while (j < text.size() && isNamePart(text[j])) ++j;
      add(TokenKind::Identifier, i, j);
    } else if ((c == '@' || c == ':') && isNameStart(next)) {
      std::size_t j = i + 2;
      while (j < text.size() && isNamePart(text[j])) ++j;
      add(c == '@' ? TokenKind::Variable : TokenKind::Parameter, i, j);
    } else if (isDigit(c)) {
      std::size_t j = i + 1;
      while (j < text.size() && isDigit(text[j])) ++j;
      // A dot makes a decimal only when a digit follows it: 12.5 is one Number, while 12. gives
      // Number 12 and then a dot Symbol.
      if (j + 1 < text.size() && text[j] == '.' && isDigit(text[j + 1])) {
        j += 2;
        while (j < text.size() && isDigit(text[j])) ++j;
      }
      // A letter right after digits is a syntax error that quotes up to that letter: 12abc reports
      // 12a.
      if (j < text.size() && isNameStart(text[j])) throw syntaxError(text.substr(i, j - i + 1), i);
      add(TokenKind::Number, i, j);
    } else if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=') || (c == '!' && next == '=')) {
      add(TokenKind::Symbol, i, i + 2);
    } else if (std::string_view("(),.*=<>+-/;%").find(c) != std::string_view::npos) {
      add(TokenKind::Symbol, i, i + 1);
    } else {
      // Take a whole UTF-8 sequence so that the message shows a character.
      std::size_t j = i + 1;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      throw syntaxError(text.substr(i, j - i), i);
    }
  }
  tokens.push_back(Token{TokenKind::End, {}, text.size()});
  return tokens;
}

}  // namespace qzv::sql
