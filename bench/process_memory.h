// The process's resident memory, read from /proc (Linux).
#pragma once

#include <cstddef>

namespace bench {

// Peak resident size since the start or the last ResetPeakResident().
std::size_t PeakResidentBytes();

// Resident size now.
std::size_t ResidentBytes();

// Starts the peak afresh from the resident size now, so that what a benchmark
// builds beforehand does not count.
void ResetPeakResident();

}  // namespace bench
