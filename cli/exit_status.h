// Exit statuses of the command line, as other Unix filters use them.
#pragma once

namespace cli {

inline constexpr int kExitSuccess = 0;
// Input that cannot be converted exactly, or output that could not be written.
inline constexpr int kExitFailure = 1;
// A wrong option, or an input file that cannot be opened or read.
inline constexpr int kExitUsage = 2;

}  // namespace cli
