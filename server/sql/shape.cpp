/*
 * Builds a batch's shape key token by token, stopping at the End token. Each literal token becomes
 * '?' and its value is saved, in order, as a typed slot. Every other token is appended
 * lower-cased, one blank apart.
 */
#include "server/sql/shape.h"


namespace qzv::sql {

namespace {

// A minus right after an opening, a separator or a comparison signs the
// number that follows: -1 is one literal, as the client writes it.
bool signsNumber(const std::vector<Token>& tokens, std::size_t i) {
  // A minus is a sign only at the batch start, after exec or execute, or after one of the listed
  // symbols. In x = -1 it signs the number; in a - 1 it is the operator and stays in the key.
  if (!tokens[i].isSymbol("-") || i + 1 >= tokens.size() || tokens[i + 1].kind != TokenKind::Number) return false;
  if (i == 0) return true;
  const Token& p = tokens[i - 1];
  if (p.kind == TokenKind::Identifier) return p.is("exec") || p.is("execute");
  if (p.kind != TokenKind::Symbol) return false;
  for (const char* s : {",", "(", "=", "<", ">", "<=", ">=", "<>", "!="})
    if (p.text == s) return true;
  return false;
}

}  // namespace

Shape shapeOf(const std::vector<Token>& tokens) {
  Shape s;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::End) break;
    // A signed number fills one slot for both tokens, with the minus glued to the digits (-5 gives
    // slot text -5). The extra ++i skips the number.
    if (signsNumber(tokens, i)) {
      if (!s.key.empty()) s.key += ' ';
      s.key += '?';
      s.literals.push_back({SlotKind::Number, Value::text("-" + std::string(tokens[i + 1].text))});
      ++i;
      continue;
    }
    if (!s.key.empty()) s.key += ' ';
    switch (t.kind) {
      case TokenKind::String:
      case TokenKind::NString:
        s.key += '?';
        s.literals.push_back({SlotKind::Text, Value::text(stringValue(t))});
        continue;
      case TokenKind::Number:
        s.key += '?';
        s.literals.push_back({SlotKind::Number, Value::text(std::string(t.text))});
        continue;
      case TokenKind::Identifier:
        if (t.is("true") || t.is("false")) {
          s.key += '?';
          s.literals.push_back({SlotKind::Flag, Value::boolean(t.is("true"))});
          continue;
        }
        if (t.is("null")) {
          s.key += '?';
          s.literals.push_back({SlotKind::Null, Value::null()});
          continue;
        }
        break;
      default:
        break;
    }
    // Only ASCII A to Z are lowered. Literals never reach this line, so slot values keep their
    // case.
    for (char c : t.text) s.key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return s;
}

bool slotAccepts(SlotKind declared, SlotKind given) { return given == SlotKind::Null || declared == given; }

}  // namespace qzv::sql
