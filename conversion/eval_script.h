// EvalScript's twin for results kept one after another in one text.
#pragma once

#include <string>
#include <string_view>

namespace conversion::detail {

// Appends to `out` the text that EvalScript(script, expression) returns.
// `storage` is scratch space that a literal with escapes is read into; the
// caller may keep it from one call to the next, so that it is allocated once.
void AppendScriptValue(std::u16string_view script, std::u16string_view expression, std::u16string& out,
                       std::u16string& storage);

}  // namespace conversion::detail
