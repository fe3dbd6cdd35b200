// The programs that this test program starts through the process's pool
// take their slots from a folder of the run's own, so that no test waits
// for the machine's other processes (nor holds their slots). The one test of
// the machine's own folder names it itself.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/extractor/program_pool.hpp"

namespace vormell::extractor {
namespace {

struct PrivateSeats {
  std::filesystem::path folder;
  pid_t owner = ::getpid();
  PrivateSeats() {
    std::string name = "/tmp/vormell-test-seats-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return;
    folder = name;
    use_slot_folder(folder);
  }
  // Removed by the process that made it only: a forked test process ends by
  // _exit, but one that returns from main must not take it from its parent.
  ~PrivateSeats() {
    std::error_code ignored;
    if (!folder.empty() && ::getpid() == owner) std::filesystem::remove_all(folder, ignored);
  }
};

const PrivateSeats private_seats;

}  // namespace
}  // namespace vormell::extractor
