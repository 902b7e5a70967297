// Lexer and parser: the accepted forms, their AST, the round trip through
// the printer, and syntax errors with their position.
#include <gtest/gtest.h>

#include "server/sql/builder.h"
#include "server/sql/error.h"
#include "server/sql/lexer.h"
#include "server/sql/parser.h"
#include "server/sql/printer.h"
#include "server/sql/mutate.h"

namespace qzv::sql {
namespace {

// Returns the SELECT of the batch's last statement. The batch must not be empty, and std::get
// throws std::bad_variant_access when the last statement is not a Query, which fails the calling
// test.
const SelectQuery& onlyQuery(const Batch& b) { return std::get<Query>(b.statements.back()).select; }

TEST(Lexer, TokensAreViewsIntoTheText) {
  // Twelve tokens: Select, N'Hủy', the comma, 'it''s', @ND, :para, 5.5, dbo, the dot, FC_X, <> and
  // End. A qualified name therefore lexes as three tokens, while tab, CR and LF only separate.
  std::string text = "Select\tN'Hủy' ,'it''s'\r\n@ND :para 5.5 dbo.FC_X<>";
  auto tokens = tokenize(text);
  ASSERT_EQ(tokens.size(), 12u);
  EXPECT_EQ(tokens[0].text, "Select");
  EXPECT_EQ(tokens[1].kind, TokenKind::NString);
  EXPECT_EQ(stringValue(tokens[1]), "Hủy");
  EXPECT_EQ(tokens[3].kind, TokenKind::String);
  EXPECT_EQ(stringValue(tokens[3]), "it's");
  EXPECT_EQ(tokens[4].kind, TokenKind::Variable);
  EXPECT_EQ(tokens[5].kind, TokenKind::Parameter);
  EXPECT_EQ(tokens[6].kind, TokenKind::Number);
  EXPECT_EQ(tokens[6].text, "5.5");
  EXPECT_EQ(tokens[10].text, "<>");
  EXPECT_EQ(tokens.back().kind, TokenKind::End);
  // Tokens hold views into text, so text must outlive them; a token with empty text, such as End,
  // is skipped because an empty view has no character to locate.
  for (const auto& t : tokens)
    if (!t.text.empty()) {
      EXPECT_TRUE(t.text.data() >= text.data() && t.text.data() < text.data() + text.size());
    }
}

TEST(Lexer, QuotesInsideValuesAndBlanks) {
  struct Case {
    const char* text;
    std::string value;
  } cases[] = {
      {"''", ""},       {"''''", "'"},          {"N'a''b'", "a'b"}, {"n'x'", "x"}, {"'a  b\t'", "a  b\t"},
      {"'--x'", "--x"}, {"'; DROP'", "; DROP"}, {"'/*'", "/*"},
  };
  // Each text must lex to one string token plus End. Comment markers, semicolons and blanks inside
  // quotes stay in the value, a doubled quote becomes one quote, and a lower-case n prefix is
  // accepted.
  for (const auto& c : cases) {
    auto t = tokenize(c.text);
    ASSERT_EQ(t.size(), 2u) << c.text;
    EXPECT_EQ(stringValue(t[0]), c.value) << c.text;
  }
}

TEST(Parser, ClientFormsBuildTheExpectedAst) {
  using namespace build;
  // A bare column builds with an empty qualifier, and a FROM source written as a call keeps its
  // arguments as expressions with call set.
  Batch b = parseBatch("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('SV0001')");
  const SelectQuery& q = onlyQuery(b);
  ASSERT_EQ(q.items.size(), 2u);
  EXPECT_EQ(q.items[0].expr, star());
  EXPECT_EQ(q.items[1].expr, call("dbo", "FC_TenLop", {column("", "MaLop")}));
  EXPECT_EQ(q.items[1].alias, "TenLop");
  EXPECT_EQ(q.from->name, "FC_LLSV");
  EXPECT_TRUE(q.from->call);
  EXPECT_EQ(q.from->args, std::vector<Expr>{string("SV0001", false)});

  // "TenTrangThai=case ..." gives the Equals alias style, and a CASE without ELSE holds
  // std::nullopt for its else branch.
  Batch kb = parseBatch(
      "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' end,* "
      "FROM FC_KQDK ('x')");
  const SelectQuery& k = onlyQuery(kb);
  EXPECT_EQ(k.items[0].expr, rowNumber({OrderItem{column("", "TenLopHP")}}));
  EXPECT_EQ(k.items[1].style, AliasStyle::Equals);
  EXPECT_EQ(k.items[1].alias, "TenTrangThai");
  EXPECT_EQ(k.items[1].expr,
            caseWhen({{binary("=", column("", "trangthai"), integer("0")), string("Hủy", true)}}, std::nullopt));

  // NOT takes the whole IN predicate here: the WHERE is a Not whose only argument is the
  // InSubquery.
  Batch nb = parseBatch("Select * From T where not DangKyID in (Select isnull(DangKyID,char(32))  From F('x'))");
  const SelectQuery& n = onlyQuery(nb);
  ASSERT_TRUE(n.where);
  EXPECT_EQ(n.where->kind, ExprKind::Not);
  EXPECT_EQ(n.where->args[0].kind, ExprKind::InSubquery);
  EXPECT_EQ(n.where->args[0].query->items[0].expr,
            call("", "isnull", {column("", "DangKyID"), call("", "char", {integer("32")})}));

  // Statements written back to back without a separator, as in "nvarchar(1000)Select", still split
  // into three statements.
  Batch mail =
      parseBatch("Declare @ND nvarchar(1000)Select @ND=\tN'a'+char(13)Exec USP_Mail_Send @Loai=1,@NoiDung = @ND");
  ASSERT_EQ(mail.statements.size(), 3u);
  EXPECT_EQ(std::get<Declare>(mail.statements[0]).type, (TypeName{"nvarchar", 1000}));
  EXPECT_EQ(std::get<Assign>(mail.statements[1]).value,
            binary("+", string("a", true), call("", "char", {integer("13")})));
  const Exec& e = std::get<Exec>(mail.statements[2]);
  EXPECT_EQ(e.args[1].name, "@NoiDung");
  EXPECT_EQ(e.args[1].value, variable("@ND"));

  // Bare EXEC arguments are positional. -2 is unary minus over integer 2, True stays a bare word
  // rather than a boolean, and :para is a parameter.
  Batch bareBatch = parseBatch("Exec  P  1 ,-2,True,NULL,:para,N'x'");
  const Exec& bare = std::get<Exec>(bareBatch.statements[0]);
  EXPECT_EQ(bare.procedure, "P");
  EXPECT_EQ(bare.args[1].value, minus(integer("2")));
  EXPECT_EQ(bare.args[2].value, bareWord("True"));
  EXPECT_EQ(bare.args[3].value, null());
  EXPECT_EQ(bare.args[4].value, parameter(":para"));
}

TEST(Parser, KeywordsAndNamesIgnoreCase) {
  // The printer writes keywords in its own fixed spelling whatever the input case, lowers the
  // DATEFORMAT value and keeps names such as T and A as written.
  EXPECT_EQ(print(parseBatch("sElEcT * fRoM T wHeRe A iS nOt NuLl OrDeR bY A dEsC")),
            "Select * From T where A is not null order by A desc");
  EXPECT_EQ(print(parseBatch("set dateformat DMY; exec p 1")), "SET DATEFORMAT dmy; Exec p 1");
}

// Every accepted form, printed and parsed again, gives the same AST.
TEST(Parser, EveryFormSurvivesPrintAndReparse) {
  const char* forms[] = {
      "Select * From T",
      "Select *, A, B as X, Y = C, D Z From dbo.T as t",
      "Select Row_number() over (order by A asc, B desc) as TT, * From F(1, N'x', 'y', -2, 3.25)",
      "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT From F()",
      "Select case when A = 1 then 'a' when A <> 2 then N'b' else NULL end as K From T",
      "Select A From T where A = 1 and B <> 2 or C < 3 and D <= 4 or not E > 5 and F >= 6",
      "Select A From T where not (A = 1 or B = 2) and C is null and D is not null",
      "Select A From T where not X in (Select isnull(Y, char(32)) From G('a'))",
      "Select A From T where X not in (Select Y From G('a'))",
      "Select A, count(*) as N From T group by left(A, 1), A having count(*) > 1 order by left(A, 1)",
      "Select right(A, 2) + N'-' + cast(B as nvarchar(10)) + cast(C as nvarchar(max)) as K From T",
      "Select (Select count(*) From U where U.K = T.K) as SL, cast(D - 3 as int) as DK From T",
      "Select left(newID(), 5) as KQ",
      "Select dbo.FC_MD5('a') as Pass, dbo.FC_MD5(@V) as P2",
      "Select -A * (B + C) / 2 % 3 as X From T",
      "Declare @ND nvarchar(1000); Select @ND = N'a' + char(13) + char(10); Exec P @NoiDung = @ND",
      "SET DATEFORMAT dmy; Exec dbo.P @A = 'x', @B = N'y''z', @C = NULL, @D = True, @E = -1.5",
      "Exec P 'a', :para, 1",
      "Exec P",
  };
  // Equality is checked on ASTs, not texts, so the printer may change spacing and case as long as
  // reparsing gives an equal Batch.
  for (const char* text : forms) {
    SCOPED_TRACE(text);
    Batch b = parseBatch(text);
    std::string printed = print(b);
    EXPECT_EQ(parseBatch(printed), b) << printed;
  }
}

// Positions are zero-based offsets of the named token. In "Select * fro ThongBao", 'fro' starts at
// 9. At the end of input the last token is named, and an unclosed quote points at its opening
// quote, 7.
TEST(Parser, SyntaxErrorsNameTheTokenAndItsPlace) {
  struct Case {
    const char* text;
    const char* message;
    std::size_t position;
  } cases[] = {
      {"Select * fro ThongBao", "Incorrect syntax near 'fro'.", 9},
      {"Select * From", "Incorrect syntax near 'From'.", 9},
      {"Select A From T where", "Incorrect syntax near 'where'.", 16},
      {"Select A From T where A = ", "Incorrect syntax near '='.", 24},
      {"Select A,, B From T", "Incorrect syntax near ','.", 9},
      {"Exec P 'a' 'b'", "Incorrect syntax near ''b''.", 11},
      {"Select A From T where A = 1)", "Incorrect syntax near ')'.", 27},
      {"Select # From T", "Incorrect syntax near '#'.", 7},
      {"Select 'abc From T", "Unclosed quotation mark after the character string 'abc From T'.", 7},
      {"Select 12abc", "Incorrect syntax near '12a'.", 7},
      {"Select A From T where A in (1, 2)", "Statement refused: IN accepts a subquery only.", 28},
  };
  // A refused IN list reports 28, the first element after the parenthesis, and a number running
  // into letters is named up to the first letter, as '12a'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseBatch(c.text);
      // Only SqlError is caught, so any other exception escapes and fails the test; a normal
      // return is reported as a failure here.
      ADD_FAILURE() << "parsed";
    } catch (const SqlError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.position(), c.position);
    }
  }
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

// All three texts must raise a Refused error rather than be parsed: 100000 nested parentheses,
// 5000 stacked NOTs and a chain of 5000 additions.
TEST(Parser, OversizedStatementsAreRefusedNotRecursedInto) {
  std::string deep = "Select " + std::string(100000, '(') + "1" + std::string(100000, ')') + " as X";
  std::string nots = "Select * From T where ";
  for (int i = 0; i < 5000; ++i) nots += "not ";
  nots += "A = 1";
  std::string chain = "Select 1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  for (const std::string* text : {&deep, &nots, &chain}) {
    try {
      parseBatch(*text);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Refused) << e.what();
    }
  }
  // Nesting as deep as anything the client writes still parses.
  std::string ok = "Select " + std::string(30, '(') + "1" + std::string(30, ')') + " as X";
  // Thirty levels of parentheses must still parse, so any depth limit has to lie above that.
  EXPECT_NO_THROW(parseBatch(ok));
}

// Mutations of the client's statements: each either parses and prints
// back to the same AST, or fails with a statement error; nothing else.
TEST(Parser, MutatedClientStatementsFailCleanly) {
  std::vector<std::string> seeds = {
      "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' end,* "
      "FROM FC_KQDK ('x')",
      "Select * From FC_KHDangKy('x') where not DangKyID in (Select isnull(DangKyID,char(32))  From F('x'))",
      "Declare @ND nvarchar(1000)Select @ND=\tN'a'+char(13)Exec USP_Mail_Send @Loai=1,@NoiDung = @ND",
      "SET DATEFORMAT dmy; Exec P @MaSV='x',@A =N'b',@B =True,@C =NULL,@D =-1.5",
      "Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)",
  };
  // The fixed seed makes the 3000 cases the same on every run. next() also picks the seed
  // statement, so adding or reordering calls on m shifts every later case.
  test::Mutator m(12345, "'(),;=@*:-N \t\rxSelectFromwhere");
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    // One to three edits at byte positions, so an edit can land inside a multi-byte UTF-8
    // character such as the one in N'Hủy'.
    std::string t = m.mutate(seeds[m.next() % seeds.size()], 3);
    try {
      Batch b = parseBatch(t);
      ++accepted;
      // An accepted mutation must also survive print and reparse to an equal AST; a rejected one
      // may throw only SqlError.
      EXPECT_EQ(parseBatch(print(b)), b) << t;
    } catch (const SqlError&) {
    }
  }
  // At least 101 of the 3000 mutations must parse, so the round-trip check above cannot pass with
  // nothing accepted.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace qzv::sql
