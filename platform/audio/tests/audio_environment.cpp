#include <cstdlib>

namespace {
// Tests never reach the speakers: OpenAL Soft's null output mixes to nowhere. Set before any
// OpenAL call, since the library reads it once.
const bool quietDevice = [] {
  setenv("ALSOFT_DRIVERS", "null", 1);
  return true;
}();
}  // namespace
