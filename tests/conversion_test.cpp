/*
 * Checks the conversion core against fixed expectations: lines encoded and decoded, whole scripts
 * evaluated, and faults located in a line read as the body of a double-quoted literal. Tables hold
 * the single-line cases, and small helpers turn one line into a list and its result back into one
 * string. Other tests run every UTF-16 unit through a round trip or alter each fixed part of a
 * script in turn. An empty result stands for failure throughout, so a case that expects one cannot
 * by itself tell a rejected line from an empty one. The tests share only constants and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "reference/reference.h"
#include "utf16_text.h"

using conversion::DecodeLines;
using conversion::EncodeLines;
using conversion::EscapeMode;
using conversion::EvalScript;
using namespace std::string_view_literals;
using test_text::Hex;

namespace {

// Passes the line as a list of one. If the list that comes back has another size, the marker text
// is returned, so the caller's comparison fails with a readable value instead of results[0]
// reading past an empty list.
std::u16string EncodeOne(std::u16string_view line, EscapeMode mode) {
    const auto results = EncodeLines({std::u16string(line)}, mode);
    return results.size() == 1 ? results[0] : u"<not one result>";
}

// The decoding counterpart of EncodeOne, with the same marker for a wrong result count. An invalid
// line still has to give one result, an empty string.
std::u16string DecodeOne(std::u16string_view line) {
    const auto results = DecodeLines({std::u16string(line)});
    return results.size() == 1 ? results[0] : u"<not one result>";
}

// This pair serves both tables: encoding the first must give the second, and decoding the second
// must give the first. A change to one needs the matching change in the other.
constexpr std::u16string_view kSample = u"钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。";
constexpr std::u16string_view kSampleEscaped =
    u"%u9493%u9C7C%u5C9B%u662F%u4E2D%u56FD%u56FA%u6709%u9886%u571F%uFF0C%u53C8%u79F0%u4F5C%u9493%u9C7C"
    u"%u5C71%u3001%u9493%u5C7F%u3001%u9493%u53F0%u6216%u8005%u662F%u9493%u9C7C%u53F0%u5C9B%u3002";

// The percent result is checked for each case, the backslash result only where one is given. `{}`
// leaves that view with a null data() and means "not checked", while u"" has a non-null pointer
// and demands an empty result. Expected values follow two steps: \08 is read as unit 0 and then
// the digit 8, which escape to %00 and 8, hence %008.
struct EncodeCase {
    const char* name;
    std::u16string_view line;
    std::u16string_view percent;
    std::u16string_view backslash;
};

// Lines are read as string-literal bodies first, then escaped.
const EncodeCase kEncodeCases[] = {
    {"chinese", u"中文", u"%u4E2D%u6587", u"\\u4E2D\\u6587"},
    {"sample sentence", kSample, kSampleEscaped, {}},
    {"unchanged set", u"AZaz09@*_+-./", u"AZaz09@*_+-./", u"AZaz09@*_+-./"},
    {"space", u" ", u"%20", u"\\20"},
    {"percent sign", u"%", u"%25", u"\\25"},
    {"parenthesis", u"(", u"%28", u"\\28"},
    {"latin-1 uppercase hex", u"\u00e9\u00ff", u"%E9%FF", u"\\E9\\FF"},
    {"astral character as two groups", u"\U0001F600", u"%uD83D%uDE00", u"\\uD83D\\uDE00"},
    {"lone surrogate", u"\xD800", u"%uD800", {}},
    {"NUL", u"\0"sv, u"%00", {}},
    {"empty line", u"", u"", u""},
    {"tab escape", u"\\t", u"%09", u"\\09"},
    {"single escapes", u"\\b\\n\\v\\f\\r\\'\\\\", u"%08%0A%0B%0C%0D%27%5C", {}},
    {"escaped quote after odd run", u"\\\\\\\"", u"%5C%22", {}},
    {"escaped letter is the letter", u"\\q\\a", u"qa", {}},
    {"hex escapes", u"\\x41\\u4E2D\\u4e2d", u"A%u4E2D%u4E2D", {}},
    {"braced code points", u"\\u{41}\\u{1F600}\\u{0000000041}\\u{D800}", u"A%uD83D%uDE00A%uD800", {}},
    {"braced FFFF is one unit", u"\\u{FFFF}", u"%uFFFF", {}},
    {"braced FFFF with a leading zero", u"\\u{0FFFF}", u"%uFFFF", {}},
    {"braced 10000 is the first pair", u"\\u{10000}", u"%uD800%uDC00", {}},
    {"braced 10FFFF is the last pair", u"\\u{10FFFF}", u"%uDBFF%uDFFF", {}},
    {"octal escapes", u"\\41\\101\\377\\400\\7", u"%21A%FF%200%07", {}},
    {"legacy octal before 8 and 9", u"\\08\\28\\48\\19", u"%008%028%048%019", {}},
    {"three-digit octal when a digit follows", u"\\201", u"%81", {}},
    {"octal then a letter", u"\\2C", u"%02C", {}},
    {"backslash 8 and 9", u"\\8\\9", u"89", {}},
    {"line continuations", u"a\\\r\nb\\\rc\\\nd\\\u2028e\\\u2029f", u"abcdef", {}},
    {"separators stand for themselves", u"\u2028\u2029", u"%u2028%u2029", {}},
    {"format controls are kept", u"\u200E\uFEFF", u"%u200E%uFEFF", {}},
    {"double backslash at end passes", u"a\\\\", u"a%5C", {}},
    // Failures: no script is run, or the literal is a syntax error.
    {"bare quote", u"a\"b", u"", u""},
    {"quote after even run", u"\\\\\"", u"", {}},
    {"single trailing backslash", u"\\", u"", {}},
    {"odd trailing run", u"ab\\\\\\", u"", {}},
    {"bare CR", u"a\rb", u"", {}},
    {"bare LF", u"a\nb", u"", {}},
    {"short hex escape", u"\\x4", u"", {}},
    {"hex escape with non-hex", u"\\x4G", u"", {}},
    {"short unicode escape", u"\\u12", u"", {}},
    {"code point above 10FFFF", u"\\u{110000}", u"", {}},
    {"empty braces", u"\\u{}", u"", {}},
    {"braces never close", u"\\u{41", u"", {}},
};

TEST(EncodeLinesTest, TableOfLines) {
    for (const auto& c : kEncodeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(EncodeOne(c.line, EscapeMode::Percent)), Hex(c.percent));
        // The test is on data() and not on empty(), because an empty backslash result is a real
        // expectation, as for the bare quote.
        if (c.backslash.data() != nullptr) EXPECT_EQ(Hex(EncodeOne(c.line, EscapeMode::Backslash)), Hex(c.backslash));
    }
}

// The expected text is what remains after two readings, first as a literal body and then by
// unescape(). The line \x25\x34\x31 becomes %41 in the first and A in the second, whereas \201 is
// already the single unit 0x81 after the first and is left alone by the second.
struct DecodeCase {
    const char* name;
    std::u16string_view line;
    std::u16string_view expected;
};

// Some expected values are split into adjacent literals because a C++ hex escape takes every hex
// digit that follows: "\x02C" would be the one unit 0x2C. Values holding a NUL need the sv suffix,
// since a view made from a bare pointer would end at the NUL.
const DecodeCase kDecodeCases[] = {
    {"percent chinese", u"%u4E2D%u6587", u"中文"},
    {"backslash chinese", u"\\u4E2D\\u6587", u"中文"},
    {"sample sentence", kSampleEscaped, kSample},
    {"two digits", u"%41", u"A"},
    {"backslash octal", u"\\41", u"!"},
    {"lowercase hex digits", u"%u4e2d%4a", u"中J"},
    {"uppercase U is not an escape", u"%U0041", u"%U0041"},
    {"invalid hex left alone", u"%ZZ", u"%ZZ"},
    {"percent at end", u"abc%", u"abc%"},
    {"short groups at end", u"%4%u12", u"%4%u12"},
    {"percent u with two-digit fallback", u"%u4", u"%u4"},
    {"lone surrogate", u"%uD800", u"\xD800"},
    {"CR LF inside a result", u"a%0D%0Ab", u"a\r\nb"},
    {"NUL", u"%00x", u"\0x"sv},
    {"backslash group 20 alone", u"\\20", u"\x10"},
    {"backslash group 20 before 1", u"\\201", u"\x81"},
    {"backslash group 2C", u"\\2C", u"\x02" u"C"},
    {"backslash group A0", u"\\A0", u"A0"},
    {"backslash group 28", u"\\28", u"\x02" u"8"},
    {"backslash group 09", u"\\09", u"\0" u"9"sv},
    {"escaped percent sign then unescape", u"\\x25\\x34\\x31", u"A"},
    {"empty", u"", u""},
    {"bare quote", u"%22\"", u""},
    {"trailing backslash", u"%41\\", u""},
};

TEST(DecodeLinesTest, TableOfLines) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // Both sides go through Hex so that a failure shows code units; control characters and
        // lone surrogates would be hard to tell apart as text.
        EXPECT_EQ(Hex(DecodeOne(c.line)), Hex(c.expected));
    }
}

// Results are matched to lines by position alone, so a line that fails must still fill its place
// with an empty string, and an empty list must give an empty list.
TEST(LineListTest, OneResultPerLineInOrder) {
    EXPECT_TRUE(EncodeLines({}, EscapeMode::Percent).empty());
    EXPECT_TRUE(DecodeLines({}).empty());

    // The third line has a bare quote and the last a lone backslash, so both fail. They stand
    // among valid lines to show that a failure neither drops a result nor affects its neighbours.
    const std::vector<std::u16string> lines = {u"a b", u"", u"x\"y", u"中", u"\\"};
    const std::vector<std::u16string> encoded = {u"a%20b", u"", u"", u"%u4E2D", u""};
    EXPECT_EQ(EncodeLines(lines, EscapeMode::Percent), encoded);

    // The failed lines do not come back: their encodings were empty, and an empty line decodes to
    // an empty one.
    EXPECT_EQ(DecodeLines(encoded), (std::vector<std::u16string>{u"a b", u"", u"", u"中", u""}));
    EXPECT_EQ(DecodeLines({u"%u4E2D", u"\"", u"%20"}), (std::vector<std::u16string>{u"中", u"", u" "}));
}

// Of the backslash-mode groups for units below 256, the literal reader turns
// most into other units; only 0-7 (no decimal digit after them) and the units
// escape() leaves alone come back.
TEST(LineListTest, BackslashGroupsBelow256ComeBackOnlyFor0To7) {
    for (char16_t c = 0; c < 256; ++c) {
        // As a whole line each of these four is an invalid literal and encodes to empty, so there
        // is no group to decode.
        if (c == u'"' || c == u'\\' || c == u'\r' || c == u'\n') continue;
        const std::u16string line(1, c);
        const std::u16string encoded = EncodeOne(line, EscapeMode::Backslash);
        const bool unchanged = encoded == line;
        const bool comesBack = DecodeOne(encoded) == line;
        // Checks both directions, so a unit that unexpectedly came back would fail too. Unit 7
        // gives \07, which is octal 7 again. Unit 8 gives \08, read as unit 0 and the digit 8. A
        // space gives \20, which is octal for 0x10.
        EXPECT_EQ(comesBack, unchanged || c < 8) << "unit " << Hex(line) << " encoded " << Hex(encoded);
    }
}

// Every unit as a one-unit line survives a percent-mode round trip, except
// the four that cannot stand bare inside a double-quoted literal.
TEST(LineListTest, EveryCodeUnitRoundTrips) {
    std::vector<std::u16string> lines;
    std::vector<std::u16string> rejected;
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const char16_t unit = static_cast<char16_t>(c);
        (unit == u'"' || unit == u'\\' || unit == u'\r' || unit == u'\n' ? rejected : lines).emplace_back(1, unit);
    }
    const auto back = DecodeLines(EncodeLines(lines, EscapeMode::Percent));
    ASSERT_EQ(back.size(), lines.size());
    // ASSERT stops at the first difference, since one fault could otherwise report tens of
    // thousands of lines.
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(Hex(back[i]), Hex(lines[i]));

    for (const auto& r : EncodeLines(rejected, EscapeMode::Percent)) EXPECT_EQ(Hex(r), "[]");

    // The same units in one long line take the paths that work on several
    // units at a time.
    std::u16string all;
    // Only the accepted units are joined, because a single rejected one would make the whole long
    // line convert to empty.
    for (const auto& line : lines) all += line;
    const auto allBack = DecodeLines(EncodeLines({all}, EscapeMode::Percent));
    ASSERT_EQ(allBack.size(), 1u);
    // A plain true or false check, because EXPECT_EQ would print both strings of 65,532 units on
    // failure.
    EXPECT_TRUE(allBack[0] == all);
}

// The tails of the two scratch-script shapes: what follows the line.
const std::u16string kEscapeTail =
    std::u16string(reference::kAssignmentClose) + std::u16string(reference::kEscapeFunction);
// Shares the assignment's close with the escape tail and differs only in the function, which is
// what decides whether a script encodes or decodes.
const std::u16string kUnescapeTail =
    std::u16string(reference::kAssignmentClose) + std::u16string(reference::kUnescapeFunction);
constexpr std::u16string_view kOpening = reference::kScriptOpening;
constexpr std::u16string_view kTrans = reference::kTransExpression;

// Joins the parts as they are. The body is not escaped, so a quote or backslash in it acts on the
// literal, which several cases below rely on.
std::u16string Script(std::u16string_view opening, std::u16string_view body, std::u16string_view tail) {
    return std::u16string(opening) + std::u16string(body) + std::u16string(tail);
}

std::u16string EscapeScript(std::u16string_view body) { return Script(kOpening, body, kEscapeTail); }

// Apart from the first two, each case departs from the composed shapes in some way and must give
// an empty result, even where a script engine could run it, as with LF line ends or trans( ).
TEST(EvalScriptTest, RunsOnlyTheComposedShapes) {
    const std::u16string unescapeScript = Script(kOpening, u"%41", kUnescapeTail);
    struct Case {
        const char* name;
        std::u16string script;
        std::u16string_view expression;
        std::u16string_view expected;
    };
    // In the case with another name, substr(7) drops as many units as "var str" has, and "var stx"
    // takes their place. Where the literal runs into the function, the body's final backslash
    // escapes the closing quote. The smuggled statement keeps a correct opening and tail, so only
    // the bare quotes inside the body give it away.
    const Case cases[] = {
        {"escape script", EscapeScript(u"a b"), u"trans()", u"a%20b"},
        {"unescape script", unescapeScript, u"trans()", u"A"},
        {"other expression", EscapeScript(u"a b"), u"str", u""},
        {"expression with a space", EscapeScript(u"a b"), u"trans( )", u""},
        {"expression differing in its last unit", EscapeScript(u"a b"), u"trans(]", u""},
        {"assignment to another name", u"var stx" + EscapeScript(u"a").substr(7), u"trans()", u""},
        {"unterminated literal", u"var str=\"abc", u"trans()", u""},
        {"literal runs into the function", EscapeScript(u"abc\\"), u"trans()", u""},
        {"script that only reads str", u"function trans(){\r\nreturn str;\r\n}\r\n", u"trans()", u""},
        {"LF line ends", u"var str=\"a\";\nfunction trans(){\nvar strtemp;\nstrtemp=escape(str);\nreturn trans=strtemp;\n}\n",
         u"trans()", u""},
        {"extra statement after the function", EscapeScript(u"a") + u"var x=1;\r\n", u"trans()", u""},
        {"statement smuggled after the literal", u"var str=\"a\";var y=\"b\";\r\nfunction trans(){\r\nvar strtemp;\r\n"
                                                 u"strtemp=escape(str);\r\nreturn trans=strtemp;\r\n}\r\n",
         u"trans()", u""},
        {"empty script", u"", u"trans()", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(EvalScript(c.script, c.expression)), Hex(c.expected));
    }
}

// Each fixed part of a script, changed in any one unit or made one unit
// shorter or longer, no longer matches its shape: the result is empty. The
// parts are compared several units at a time, so a fault there tends to miss
// the last unit or a block boundary; every unit is changed in turn.
TEST(EvalScriptTest, NearMissesOfTheFixedPartsGiveEmpty) {
    // The order matters: the values index partNames below.
    enum class Part { Opening, Tail, Expression };
    struct Shape {
        const char* name;
        std::u16string_view tail;
        std::u16string_view expected;  // what the unchanged script gives
    };
    // Both shapes get the body "a b", and their results differ, so the check of the unchanged
    // script also shows that the right function ran.
    const Shape shapes[] = {{"escape", kEscapeTail, u"a%20b"}, {"unescape", kUnescapeTail, u"a b"}};
    for (const Shape& shape : shapes) {
        for (const Part part : {Part::Opening, Part::Tail, Part::Expression}) {
            const std::u16string_view original = part == Part::Opening ? kOpening
                                                 : part == Part::Tail  ? shape.tail
                                                                       : kTrans;
            // Puts the changed text in place of the part under test and keeps the other two
            // intact, so an empty result can only come from that change.
            const auto evaluate = [&](std::u16string_view changed) {
                const std::u16string script = Script(part == Part::Opening ? changed : kOpening, u"a b",
                                                     part == Part::Tail ? changed : shape.tail);
                return EvalScript(script, part == Part::Expression ? changed : kTrans);
            };
            const char* const partNames[] = {"opening", "tail", "expression"};
            SCOPED_TRACE(std::string(shape.name) + " script, " + partNames[static_cast<int>(part)]);
            // Has to hold before the near misses mean anything: they all expect an empty result,
            // which an evaluator that rejected everything would give as well.
            ASSERT_EQ(Hex(evaluate(original)), Hex(shape.expected));

            // A unit added to the opening would only start the body.
            std::vector<std::u16string> nearMisses = {std::u16string(original.substr(0, original.size() - 1))};
            if (part != Part::Opening) {
                nearMisses.push_back(std::u16string(original) + u" ");
                nearMisses.push_back(std::u16string(original) + u"\n");
            }
            for (std::size_t at = 0; at < original.size(); ++at) {
                std::u16string changed(original);
                // Flipping one bit always yields a different unit, and an ASCII unit stays ASCII:
                // t (0x74) becomes 4 (0x34), and a quote (0x22) becomes b (0x62).
                changed[at] = static_cast<char16_t>(changed[at] ^ 0x40);
                nearMisses.push_back(changed);
            }
            for (const std::u16string& changed : nearMisses)
                EXPECT_EQ(Hex(evaluate(changed)), "[]") << "changed part " << Hex(changed);
        }
    }
}

// The middle script reads str without assigning it, so a value kept from the first call would show
// up as "defined". The last call checks that a failed evaluation does not spoil the next one.
TEST(EvalScriptTest, NothingSurvivesBetweenCalls) {
    EXPECT_EQ(EvalScript(EscapeScript(u"defined"), u"trans()"), u"defined");
    EXPECT_EQ(EvalScript(u"function trans(){\r\nreturn str;\r\n}\r\n", u"trans()"), u"");
    EXPECT_EQ(EvalScript(EscapeScript(u"again"), u"trans()"), u"again");
}

// An empty `error` means that the line is a valid literal body. Otherwise the offset counts UTF-16
// units from 0 and names the backslash that starts a bad escape, or the offending quote or line
// terminator itself.
struct LiteralErrorCase {
    const char* name;
    std::u16string_view line;
    std::optional<conversion::LiteralError> error;
};

using Kind = conversion::LiteralErrorKind;

// Offsets follow how the units pair up: in three backslashes the first two form one escape, so the
// final one is at 2. A surrogate pair counts as two units, which puts the escape after the emoji
// at 2. A braced value already above 10FFFF is reported as too large even if the brace never
// closes.
const LiteralErrorCase kLiteralErrorCases[] = {
    {"plain text", u"C:/xampp/htdocs", {}},
    {"empty line", u"", {}},
    {"line continuation, empty value", u"\\\r\n", {}},
    {"every valid escape", u"\\b\\t\\n\\v\\f\\r\\0\\377\\8\\x41\\u4E2D\\u{10FFFF}\\\"\\\\\\\u2028", {}},
    {"Windows path", u"C:\\xampp\\htdocs", conversion::LiteralError{2, Kind::BadHexEscape}},
    {"\\x with one digit", u"ab\\x4G", conversion::LiteralError{2, Kind::BadHexEscape}},
    {"\\x at the end", u"ab\\x", conversion::LiteralError{2, Kind::BadHexEscape}},
    {"bare quote", u"say \"hi\"", conversion::LiteralError{4, Kind::UnescapedQuote}},
    {"escaped backslash before a quote", u"a\\\\\"", conversion::LiteralError{3, Kind::UnescapedQuote}},
    {"final backslash", u"abc\\", conversion::LiteralError{3, Kind::FinalBackslash}},
    {"final backslash after a pair", u"\\\\\\", conversion::LiteralError{2, Kind::FinalBackslash}},
    {"\\u with three digits", u"\\u4E2", conversion::LiteralError{0, Kind::BadUnicodeEscape}},
    {"\\u{} empty", u"x\\u{}", conversion::LiteralError{1, Kind::BadUnicodeEscape}},
    {"\\u{ not hex", u"x\\u{4G}", conversion::LiteralError{1, Kind::BadUnicodeEscape}},
    {"\\u{ unterminated", u"x\\u{41", conversion::LiteralError{1, Kind::BadUnicodeEscape}},
    {"\\u{ above 10FFFF", u"x\\u{110000}", conversion::LiteralError{1, Kind::CodePointTooLarge}},
    {"\\u{ above 10FFFF, unterminated", u"\\u{FFFFFFFFF", conversion::LiteralError{0, Kind::CodePointTooLarge}},
    {"bare CR", u"ab\rcd", conversion::LiteralError{2, Kind::LineTerminator}},
    {"bare LF after an escape", u"\\tb\n", conversion::LiteralError{3, Kind::LineTerminator}},
    {"first fault wins: escape before quote", u"\\x\"4", conversion::LiteralError{0, Kind::BadHexEscape}},
    {"first fault wins: quote before escape", u"a\"\\x", conversion::LiteralError{1, Kind::UnescapedQuote}},
    {"offset in units after a surrogate pair", u"\U0001F600\\u12", conversion::LiteralError{2, Kind::BadUnicodeEscape}},
};

TEST(FindLiteralErrorTest, TableOfLines) {
    for (const auto& c : kLiteralErrorCases) {
        SCOPED_TRACE(c.name);
        const auto found = conversion::FindLiteralError(c.line);
        // ASSERT, because the checks below dereference c.error, which is only allowed once both
        // sides are known to hold an error.
        ASSERT_EQ(found.has_value(), c.error.has_value());
        if (found) {
            EXPECT_EQ(found->offset, c.error->offset);
            // The kinds are compared as integers so that a failure prints their numbers.
            EXPECT_EQ(static_cast<int>(found->kind), static_cast<int>(c.error->kind));
        }
        // An error exactly for the lines that convert to empty for being invalid.
        if (found) EXPECT_EQ(EncodeOne(c.line, EscapeMode::Percent), u"");
    }
}

// The function texts that the window shows are the ones the scripts run.
TEST(FunctionTextTest, TextsAreTheOnesTheScriptsRun) {
    // Ties the displayed texts to the same reference constants that the script tails above are
    // built from, and so to the scripts that EvalScript is shown to accept.
    EXPECT_EQ(Hex(conversion::EscapeFunctionText()), Hex(reference::kEscapeFunction));
    EXPECT_EQ(Hex(conversion::UnescapeFunctionText()), Hex(reference::kUnescapeFunction));
}

}  // namespace
