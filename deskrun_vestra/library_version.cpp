/*
 * Answers with a string literal, so the pointer stays valid throughout the run.
 */
#include "deskrun_vestra/library_version.hpp"

namespace vestra {

const char* getLibraryVersion() { return "1.5.0.1098"; }

}  // namespace vestra
