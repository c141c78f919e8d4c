#pragma once

namespace vestra {

// The driver library's version text.
const char* getLibraryVersion();

}  // namespace vestra
