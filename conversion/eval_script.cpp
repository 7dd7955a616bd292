#include "conversion/conversion.h"
#include "conversion/escape.h"
#include "conversion/script_text.h"
#include "conversion/string_literal.h"

namespace conversion {

// Recognises the two scratch-script shapes and runs them directly:
//   var str="<literal body>";\r\n<escape or unescape function text>
// (kAssignmentOpen, the body, kEscapeTail or kUnescapeTail), evaluated with
// "trans()". Any other text is a script this evaluator can't run, which,
// like every engine failure, gives the empty text.
std::u16string EvalScript(std::u16string_view script, std::u16string_view expression) {
    using namespace detail;
    if (!SameUnits(expression, kTransExpression)) return {};
    if (script.size() < kAssignmentOpen.size() || !SameUnits(script.substr(0, kAssignmentOpen.size()), kAssignmentOpen))
        return {};

    std::size_t pos = kAssignmentOpen.size();
    std::u16string storage;
    LiteralStop why;
    const auto str = ReadStringLiteral(script, pos, storage, why);
    if (!str) return {};

    // The literal ends at the quote that opens the tail.
    const std::u16string_view tail = script.substr(pos);
    if (SameUnits(tail, kEscapeTail)) return Escape(*str);
    if (SameUnits(tail, kUnescapeTail)) return Unescape(*str);
    return {};
}

}  // namespace conversion
