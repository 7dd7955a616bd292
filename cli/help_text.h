// The texts of --help, and the usage lines that a usage error shows.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Their usage lines and option lines come from the options' list.
std::string Usage();
std::string ProgramHelp();
std::string EncodeHelp();
std::string DecodeHelp();

}  // namespace cli
