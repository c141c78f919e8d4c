// The set-up libFuzzer runs once before the first input, for every target that needs no other:
// the log output pinned (fuzz_environment.hpp).

#include "fuzz/fuzz_environment.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vestra_fuzz::pinEnvironment();
    return 0;
}
