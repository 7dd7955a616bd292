#include "process_memory.h"

#include <fstream>
#include <string>

namespace bench {
namespace {

// The value of a "VmHWM:"-style line of /proc/self/status, in bytes.
std::size_t StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::size_t kilobytes = 0;
    while (status >> name) {
        if (name == key + ":" && status >> kilobytes) return kilobytes * 1024;
    }
    return 0;
}

}  // namespace

std::size_t PeakResidentBytes() { return StatusBytes("VmHWM"); }

std::size_t ResidentBytes() { return StatusBytes("VmRSS"); }

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
