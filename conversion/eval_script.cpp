#include "conversion/eval_script.h"

#include "conversion/conversion.h"
#include "conversion/escape.h"
#include "conversion/script_text.h"
#include "conversion/string_literal.h"

namespace conversion {
namespace {

enum class Function { None, Escape, Unescape };

// What a script asks for: the function that trans() applies, and the value of
// `str` that it applies it to (a view into `script` or `storage`).
struct Call {
    Function function = Function::None;
    std::u16string_view str;
};

// Recognises the two scratch-script shapes:
//   var str="<literal body>";\r\n<escape or unescape function text>
// (kAssignmentOpen, the body, kEscapeTail or kUnescapeTail), evaluated with
// "trans()". Any other text is a script this evaluator can't run, which,
// like every engine failure, gives the empty text: Function::None.
Call ReadScript(std::u16string_view script, std::u16string_view expression, std::u16string& storage) {
    using namespace detail;
    if (!SameUnits(expression, kTransExpression)) return {};
    if (script.size() < kAssignmentOpen.size() || !SameUnits(script.substr(0, kAssignmentOpen.size()), kAssignmentOpen))
        return {};

    std::size_t pos = kAssignmentOpen.size();
    LiteralStop why;
    const auto str = ReadStringLiteral(script, pos, storage, why);
    if (!str) return {};

    // The literal ends at the quote that opens the tail.
    const std::u16string_view tail = script.substr(pos);
    if (SameUnits(tail, kEscapeTail)) return {Function::Escape, *str};
    if (SameUnits(tail, kUnescapeTail)) return {Function::Unescape, *str};
    return {};
}

}  // namespace

std::u16string EvalScript(std::u16string_view script, std::u16string_view expression) {
    std::u16string storage;
    const Call call = ReadScript(script, expression, storage);
    switch (call.function) {
        case Function::Escape:
            return detail::Escape(call.str);
        case Function::Unescape:
            return detail::Unescape(call.str);
        case Function::None:
            break;
    }
    return {};
}

void detail::AppendScriptValue(std::u16string_view script, std::u16string_view expression, std::u16string& out,
                               std::u16string& storage) {
    const Call call = ReadScript(script, expression, storage);
    switch (call.function) {
        case Function::Escape:
            AppendEscaped(call.str, out);
            break;
        case Function::Unescape:
            AppendUnescaped(call.str, out);
            break;
        case Function::None:
            break;
    }
}

}  // namespace conversion
