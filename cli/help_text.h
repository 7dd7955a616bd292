// The texts of --help, and the usage lines that a usage error shows.
#pragma once

#include <string_view>

namespace cli {

extern const std::string_view kUsage;
extern const std::string_view kProgramHelp;
extern const std::string_view kEncodeHelp;
extern const std::string_view kDecodeHelp;

}  // namespace cli
