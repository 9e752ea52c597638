/*
 * Translates a filter expression into an SQL condition with bound values. The Lexer cuts the text
 * into tokens one at a time; the Parser holds one current token and descends from OR through AND,
 * NOT and comparison to single operands. Each level returns a Node carrying its SQL, the values
 * for its question marks and the type it yields, which decides how a comparison is written.
 * Literals travel only as binds, and column names come from the table definition. The first error
 * is kept and ends the parse, and run() then hands it out in place of any SQL.
 */
#include "filter_expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/runtime/text_fold.h"
#include "sqlite_schema.h"
#include "sqlite_statement.h"

namespace vx::storage {

namespace {

enum class Tok { End, Name, Text, Number, LParen, RParen, Op, And, Or, Not, Bad };

// For Bad, text holds the error message rather than source text. The offset in at counts from 0;
// fail() adds 1 for display.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t at = 0;
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower() is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class Lexer {
public:
    explicit Lexer(std::string_view t) : m_t(t) {}

    // Each call skips white space and returns the token starting there, leaving m_i just past it.
    // At the end of the text it returns End, however often it is called.
    Token next() {
        while (m_i < m_t.size() && std::isspace(static_cast<unsigned char>(m_t[m_i]))) ++m_i;
        Token tok;
        tok.at = m_i;
        if (m_i >= m_t.size()) return tok;
        char c = m_t[m_i];
        if (c == '(') {
            ++m_i;
            tok.kind = Tok::LParen;
            return tok;
        }
        if (c == ')') {
            ++m_i;
            tok.kind = Tok::RParen;
            return tok;
        }
        if (c == '\'') {
            ++m_i;
            for (;;) {
                if (m_i >= m_t.size()) {
                    tok.kind = Tok::Bad;
                    tok.text = "unterminated text";
                    return tok;
                }
                if (m_t[m_i] == '\'') {
                    // A doubled quote stands for one quote inside the text: 'O''Brien' gives
                    // O'Brien. A single one ends it.
                    if (m_i + 1 < m_t.size() && m_t[m_i + 1] == '\'') {
                        tok.text += '\'';
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                tok.text += m_t[m_i++];
            }
            tok.kind = Tok::Text;
            return tok;
        }
        if (c == '=') {
            ++m_i;
            tok.kind = Tok::Op;
            tok.text = "=";
            return tok;
        }
        if (c == '<' || c == '>') {
            tok.kind = Tok::Op;
            tok.text = c;
            ++m_i;
            // Accepts <=, >= and <> as one operator. "=<" is not one: it yields "=" and then "<",
            // which operand() refuses.
            if (m_i < m_t.size() && (m_t[m_i] == '=' || (c == '<' && m_t[m_i] == '>')))
                tok.text += m_t[m_i++];
            return tok;
        }
        // A minus always starts a number, as there is no arithmetic: "5-3" gives the tokens 5 and
        // -3. A minus alone also becomes a Number token and is refused later, when operand()
        // converts it.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            size_t b = m_i++;
            while (m_i < m_t.size() && std::isdigit(static_cast<unsigned char>(m_t[m_i]))) ++m_i;
            tok.kind = Tok::Number;
            tok.text = std::string(m_t.substr(b, m_i - b));
            return tok;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = m_i;
            // The colon belongs to the name, so a prefixed field such as CUS:Name arrives as one
            // token.
            while (m_i < m_t.size() && (std::isalnum(static_cast<unsigned char>(m_t[m_i])) ||
                                        m_t[m_i] == '_' || m_t[m_i] == ':'))
                ++m_i;
            tok.text = std::string(m_t.substr(b, m_i - b));
            std::string l = lower(tok.text);
            tok.kind = l == "and"   ? Tok::And
                       : l == "or"  ? Tok::Or
                       : l == "not" ? Tok::Not
                                    : Tok::Name;
            return tok;
        }
        tok.kind = Tok::Bad;
        tok.text = std::string("unexpected character '") + c + "'";
        ++m_i;
        return tok;
    }

private:
    std::string_view m_t;
    size_t m_i = 0;
};

// An operand or a boolean sub-expression, with the type it yields.
struct Node {
    enum Kind { Bool, TextField, IntField, TextLit, IntLit } kind = Bool;
    std::string sql;
    std::vector<Value> binds;
    std::string folded;  // a text field a key holds folded: its hidden column
};

// Keeps references to the table and the folded list, so both must outlive it. On entry to every
// parsing method m_cur is the first token not yet used, and on success the method leaves it just
// past what it consumed.
class Parser {
public:
    Parser(std::string_view text, const TableDef& t, const std::vector<int>& folded)
        : m_lex(text), m_table(t), m_folded(folded) {
        advance();
    }

    CompiledFilter run() {
        CompiledFilter out;
        // Empty or blank text is no error: the result has neither SQL nor binds.
        if (m_cur.kind == Tok::End) return out;
        auto n = orExpr();
        // Catches what the grammar leaves over, such as the second "=" in "A = B = C", since a
        // comparison takes one operator.
        if (m_error.empty() && m_cur.kind != Tok::End) fail("unexpected text after the expression");
        if (!m_error.empty()) {
            out.error = m_error;
            return out;
        }
        Node b = asBool(std::move(n));
        // The outer brackets keep an OR together when the condition is combined with others.
        out.sql = "(" + b.sql + ")";
        out.binds = std::move(b.binds);
        return out;
    }

private:
    void advance() {
        m_cur = m_lex.next();
        if (m_cur.kind == Tok::Bad) fail(m_cur.text);
    }
    void fail(const std::string& why) {
        // Only the first error is kept, since later ones usually follow from it. The position is
        // that of the current token; for errors found in compare() that is the token after the
        // right operand.
        if (m_error.empty()) m_error = why + " at position " + std::to_string(m_cur.at + 1);
    }

    // Gives a bare operand a truth value: a text is true when not empty, a number when not 0. So
    // "Age AND Name" becomes ("Age" <> 0) AND ("Name" <> ''). The binds stay as they are, because
    // each literal still has its one question mark.
    Node asBool(Node n) {
        switch (n.kind) {
            case Node::Bool:
                return n;
            case Node::TextField:
                n.sql += " <> ''";
                break;
            case Node::IntField:
                n.sql += " <> 0";
                break;
            case Node::TextLit:
                n.sql = "(? <> '')";
                break;
            case Node::IntLit:
                n.sql = "(? <> 0)";
                break;
        }
        n.kind = Node::Bool;
        return n;
    }

    // With no OR present the node passes through with its kind unchanged, as in andExpr() too.
    // That is why a bracketed field, as in "(Name) = 'HOT'", can still be compared as a field.
    Node orExpr() {
        Node l = andExpr();
        while (m_error.empty() && m_cur.kind == Tok::Or) {
            advance();
            Node r = andExpr();
            l = join(asBool(std::move(l)), " OR ", asBool(std::move(r)));
        }
        return l;
    }
    Node andExpr() {
        Node l = notExpr();
        while (m_error.empty() && m_cur.kind == Tok::And) {
            advance();
            Node r = notExpr();
            l = join(asBool(std::move(l)), " AND ", asBool(std::move(r)));
        }
        return l;
    }
    Node notExpr() {
        if (m_cur.kind == Tok::Not) {
            advance();
            // The recursion allows NOT NOT. As NOT sits above comparison(), "NOT Age = 5" negates
            // the whole comparison, not the field.
            Node n = asBool(notExpr());
            n.sql = "NOT (" + n.sql + ")";
            return n;
        }
        return comparison();
    }
    static Node join(Node l, const char* op, Node r) {
        Node n;
        n.sql = "(" + l.sql + ")" + op + "(" + r.sql + ")";
        n.binds = std::move(l.binds);
        // Binds are matched to question marks by position, so the right side's values must follow
        // the left's, just as its SQL does.
        n.binds.insert(n.binds.end(), r.binds.begin(), r.binds.end());
        return n;
    }

    Node comparison() {
        Node l = operand();
        if (!m_error.empty() || m_cur.kind != Tok::Op) return l;
        std::string op = m_cur.text;
        advance();
        Node r = operand();
        if (!m_error.empty()) return l;
        return compare(std::move(l), op, std::move(r));
    }

    // Picks the SQL by operand types: text with text compares byte by byte, number with number
    // directly, and a mixed pair as numbers. A Bool on either side, such as a bracketed
    // comparison, is refused.
    Node compare(Node l, const std::string& op, Node r) {
        auto isText = [](const Node& n) {
            return n.kind == Node::TextField || n.kind == Node::TextLit;
        };
        auto isInt = [](const Node& n) {
            return n.kind == Node::IntField || n.kind == Node::IntLit;
        };
        if (l.kind == Node::Bool || r.kind == Node::Bool) {
            fail("a comparison needs a field, a text or a number on each side");
            return l;
        }
        Node n;
        n.kind = Node::Bool;
        if (op == "=" && ((l.kind == Node::TextField && r.kind == Node::TextLit) ||
                          (l.kind == Node::TextLit && r.kind == Node::TextField))) {
            // The exact comparison cannot seek a key's index (keys compare without case),
            // so "field = 'HOT'" would walk the index from its start. The same equality in
            // the column's own collation, which the exact one implies, lets SQLite seek.
            const Node& field = l.kind == Node::TextField ? l : r;
            const Node& lit = l.kind == Node::TextLit ? l : r;
            // A key that holds the text folded seeks on the fold.
            const bool folded = !field.folded.empty();
            n.sql = "(" + (folded ? field.folded : field.sql) + " = ? AND " + l.sql + " = " +
                    r.sql + " COLLATE BINARY)";
            // The literal is bound twice, once for each half of the AND. With a folded key only
            // the first copy is folded; the second stays exact and decides the match, so Name =
            // 'HOT' does not return a record holding "hot".
            n.binds = lit.binds;
            if (folded)
                n.binds.front() = runtime::foldedKey(std::get<std::string>(lit.binds.front()));
            n.binds.insert(n.binds.end(), lit.binds.begin(), lit.binds.end());
            return n;
        }
        if (isText(l) && isText(r)) {
            // The explicit collation overrides the column's own, so case counts in ordering as
            // well: 'a' sorts after 'B'.
            n.sql = l.sql + " " + op + " " + r.sql + " COLLATE BINARY";
        } else if (isInt(l) && isInt(r)) {
            n.sql = l.sql + " " + op + " " + r.sql;
        } else {
            // A text against a number compares as numbers: a text literal must be one,
            // a text field is read as a number (as the record layouts convert).
            for (Node* side : {&l, &r}) {
                if (side->kind == Node::TextLit) {
                    auto& s = std::get<std::string>(side->binds.front());
                    std::int64_t v = 0;
                    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                    // The whole text must convert: '12' becomes the number 12, while '12a', an
                    // empty text or a value beyond 64 bits is an error.
                    if (ec != std::errc() || p != s.data() + s.size()) {
                        fail("'" + s + "' is not a number");
                        return n;
                    }
                    // This replaces the string that s refers to, so s must not be used after it.
                    side->binds.front() = v;
                } else if (side->kind == Node::TextField) {
                    side->sql = "CAST(" + side->sql + " AS INTEGER)";
                }
            }
            n.sql = l.sql + " " + op + " " + r.sql;
        }
        n.binds = std::move(l.binds);
        n.binds.insert(n.binds.end(), r.binds.begin(), r.binds.end());
        return n;
    }

    // Reads one field, literal or bracketed expression and moves past it. After a failure the
    // returned node is only a filler, so callers check m_error before using it.
    Node operand() {
        Node n;
        switch (m_cur.kind) {
            case Tok::LParen: {
                advance();
                n = orExpr();
                if (m_cur.kind != Tok::RParen)
                    fail("missing ')'");
                else
                    advance();
                return n;
            }
            case Tok::Name: {
                std::string name = m_cur.text;
                auto colon = name.find(':');
                // The prefix is dropped without being checked: CUS:Name looks up the column Name.
                std::string col = colon == std::string::npos ? name : name.substr(colon + 1);
                int idx = m_table.columnIndex(col);
                if (idx < 0) {
                    fail("unknown field " + name);
                    return n;
                }
                const auto& c = m_table.columns[size_t(idx)];
                n.kind = c.type == ColumnType::Text ? Node::TextField : Node::IntField;
                n.sql = sqlite::quoteIdentifier(c.name);
                // Remembers the fold column beside the real one; only the equality of a field with
                // a text literal uses it.
                if (std::find(m_folded.begin(), m_folded.end(), idx) != m_folded.end())
                    n.folded = sqlite::quoteIdentifier(sqlite::foldColumn(c));
                advance();
                return n;
            }
            case Tok::Text:
                n.kind = Node::TextLit;
                n.sql = "?";
                // Trailing blanks of a literal do not count: 'HOT  ' is bound as HOT, and a text
                // of blanks only as an empty one.
                n.binds.push_back(rtrim(m_cur.text));
                advance();
                return n;
            case Tok::Number: {
                std::int64_t v = 0;
                auto [p, ec] =
                    std::from_chars(m_cur.text.data(), m_cur.text.data() + m_cur.text.size(), v);
                // Refuses a lone minus and numbers that do not fit 64 bits.
                if (ec != std::errc() || p != m_cur.text.data() + m_cur.text.size()) {
                    fail("bad number " + m_cur.text);
                    return n;
                }
                n.kind = Node::IntLit;
                n.sql = "?";
                n.binds.push_back(v);
                advance();
                return n;
            }
            case Tok::End:
                fail("the expression ends too soon");
                return n;
            default:
                fail("unexpected '" + m_cur.text + "'");
                return n;
        }
    }

    Lexer m_lex;
    const TableDef& m_table;
    const std::vector<int>& m_folded;
    Token m_cur;
    std::string m_error;
};

}  // namespace

CompiledFilter compileFilter(std::string_view text, const TableDef& table,
                             const std::vector<int>& folded) {
    // The parser lives only for this call, so the references it holds to the arguments stay valid
    // throughout.
    return Parser(text, table, folded).run();
}

}  // namespace vx::storage
