// EvalScript on arbitrary scripts and expressions, and on the two scratch
// script shapes around arbitrary literal bodies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "line_properties.h"
#include "reference/reference.h"  // tests/

using conversion::EvalScript;
using fuzz_input::Check;

namespace {

// The scratch script texts come from tests/reference/, written out there on
// their own on purpose, not taken from conversion/: the evaluator is checked
// against the shapes rather than against its own constants, so that a slip
// in those shows up.
using reference::kEscapeFunction;
using reference::kScriptOpening;
using reference::kUnescapeFunction;
const std::u16string kTrans(reference::kTransExpression);

bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Any script with "trans()": only the two shapes can give a value, and no
// value is longer than escape() of the whole script.
void CheckAnyScript(const std::u16string& script) {
    const std::u16string result = EvalScript(script, kTrans);
    if (!StartsWith(script, kScriptOpening) || !(EndsWith(script, kEscapeFunction) || EndsWith(script, kUnescapeFunction)))
        Check(result.empty(), "a script of another shape gives empty", script, result);
    Check(result.size() <= 6 * script.size(), "value no longer than escape() of the script", script, result);
}

// The two shapes with `body` between the quotes.
void CheckShapes(const std::u16string& body) {
    const std::u16string escaped = EvalScript(reference::Script(body, kEscapeFunction), kTrans);
    const std::u16string unescaped = EvalScript(reference::Script(body, kUnescapeFunction), kTrans);
    line_properties::CheckEncoded(body, escaped);
    line_properties::CheckDecoded(body, unescaped, escaped);
    Check(EvalScript(reference::Script(body, kEscapeFunction), u"trans( )").empty(), "other expression gives empty",
          body);
}

// The assignment followed by some other function text.
void CheckOtherFunction(const std::u16string& body, const std::u16string& function) {
    const std::u16string script = reference::Script(body, function);
    const std::u16string result = EvalScript(script, kTrans);
    if (function != kEscapeFunction && function != kUnescapeFunction)
        Check(result.empty(), "assignment with another function text gives empty", script, result);
}

}  // namespace

// The first byte picks what the rest means; the rest is read as lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto lines = fuzz_input::Lines(data + 1, size - 1);
    const std::u16string& first = lines[0];
    const std::u16string second = lines.size() > 1 ? lines[1] : std::u16string();
    switch (data[0] % 4) {
        case 0:
            CheckShapes(first);
            break;
        case 1:
            CheckOtherFunction(first, second);
            break;
        case 2:
            CheckAnyScript(first);
            break;
        default: {
            // First line the expression, second the script.
            const std::u16string result = EvalScript(second, first);
            if (first != kTrans) Check(result.empty(), "an expression other than trans() gives empty", first, result);
            CheckAnyScript(second);
            break;
        }
    }
    return 0;
}
