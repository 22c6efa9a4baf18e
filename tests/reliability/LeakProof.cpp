// reliability_leak_proof: leaks 56 bytes from calloc, 72 from malloc and 88 from new[], each in
// a function of its own, as a leak of the program's own would look. LeakTest runs it under
// Memcheck with the saver's suppressions, which must let all three through.
#include <cstdlib>

namespace {

// Written through a volatile pointer, so that no allocation can be optimised away.
void* volatile kept = nullptr;

__attribute__((noinline)) void LeakFromCalloc() { kept = std::calloc(1, 56); }
__attribute__((noinline)) void LeakFromMalloc() { kept = std::malloc(72); }
__attribute__((noinline)) void LeakFromNew() { kept = new char[88]; }

}  // namespace

int main() {
    LeakFromCalloc();
    LeakFromMalloc();
    LeakFromNew();
    kept = nullptr;
    return 0;
}
