// A component server for the registration tests: each entry appends its name
// to the file named by YFB_TEST_REGISTER_LOG.
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

std::int32_t Note(const char* what) {
  const char* log = std::getenv("YFB_TEST_REGISTER_LOG");
  if (log == nullptr) return 1;
  std::ofstream(log, std::ios::app) << what << "\n";
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() { return Note("register"); }
extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer() { return Note("unregister"); }
