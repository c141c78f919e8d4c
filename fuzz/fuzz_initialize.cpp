// The set-up libFuzzer runs once before the first input: the log output pinned
// (fuzz_environment.hpp). It is weak, so that a target with more to set up defines its own
// instead, which pins the environment too.

#include "fuzz/fuzz_environment.hpp"

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
    vestra_fuzz::pinEnvironment();
    return 0;
}
