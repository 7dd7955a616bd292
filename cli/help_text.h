// The texts of --help, and the usage lines that a usage error shows.
#pragma once

#include <string>
#include <string_view>

namespace cli {

extern const std::string_view kUsage;
extern const std::string_view kProgramHelp;
// Their option lines come from the options' list.
std::string EncodeHelp();
std::string DecodeHelp();

}  // namespace cli
