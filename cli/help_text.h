// The texts of --help.
#pragma once

#include <string_view>

namespace cli {

extern const std::string_view kProgramHelp;
extern const std::string_view kEncodeHelp;
extern const std::string_view kDecodeHelp;

}  // namespace cli
