#pragma once
// The two limits a user's shell sets that the libraries the program stands on do not survive:
// descriptors (ulimit -n) and address space (ulimit -v). With too few descriptors GLib aborts
// (SIGTRAP and a core file), Qt says that its platform plugin should be installed again, and
// libxcb can wait for ever for a reply whose descriptor it could not take; with too little
// address space Mesa's loader says that a driver it has is missing. So the program makes sure of
// its descriptors before it starts, and names either shortage when something fails under it.
#include <cstddef>
#include <optional>
#include <string>

namespace vexa::posix {

// Makes sure that `needed` descriptors can be open at once, the three standard ones among them,
// besides any others the process was started with. Raises the soft limit as far as that needs,
// where the hard limit allows; otherwise returns the line that says so ("too many open files: the
// descriptor limit (ulimit -n) is 8, and the saver needs 40"), `who` naming what needs them.
std::optional<std::string> EnsureDescriptors(int needed, const char* who);

// True when the process has (nearly) run out of descriptors: another cannot be opened, or only a
// few more below its limit. Safe in a signal handler.
bool DescriptorsExhausted();

// True when the process runs under an address-space limit with less than kMemoryRoom of it left:
// loading the OpenGL driver alone takes some 180 MB. Safe in a signal handler.
bool MemoryShort();
inline constexpr unsigned long long kMemoryRoom = 256ULL << 20;

// The line for a failure that comes of either shortage, without the program's name and newline:
// "too many open files: the descriptor limit (ulimit -n) of 24 is reached", or "out of memory:
// the address-space limit (ulimit -v) is 450000 KiB". False, with nothing written, when the
// process is short of neither. Safe in a signal handler.
bool DescribeShortage(char* line, std::size_t size);

// The line of running out of memory, with the address-space limit where one is set.
std::string OutOfMemoryLine();

// When the process is short of either, says so in one line ("<program>: <the line>", through
// WriteOwnLines) and ends it at once with status 1; otherwise returns. Safe in a signal handler.
void ExitIfShortOfResources(const char* program);

// Says "<program>: out of memory", with the address-space limit where one is set, and ends the
// process at once with status 1: for failures known to be memory's (libxcb's own mark of a failed
// allocation). Safe in a signal handler.
[[noreturn]] void ExitOutOfMemory(const char* program);

}  // namespace vexa::posix
