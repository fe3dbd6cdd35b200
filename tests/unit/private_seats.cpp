// The programs that this test program starts through the process's pool
// take their slots from a folder of the run's own, so that no test waits
// for the machine's other processes (nor holds their slots). The one test of
// the machine's own folder names it itself.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "core/programs/program_pool.hpp"

namespace vormell::programs {
namespace {

struct PrivateSeats {
  std::filesystem::path folder;
  pid_t owner = ::getpid();
  // Named, not made: the pool makes it (owner-only) at its first use, so a
  // process of this program that starts no program (a death test's, which
  // ends without its destructors) leaves nothing behind.
  PrivateSeats() {
    std::random_device random;
    folder = "/tmp/vormell-test-seats-" + std::to_string(owner) + "-" + std::to_string(random());
    use_slot_folder(folder);
  }
  // Removed by the process that named it only: a forked test process ends by
  // _exit, but one that returns from main must not take it from its parent.
  ~PrivateSeats() {
    std::error_code ignored;
    if (::getpid() == owner) std::filesystem::remove_all(folder, ignored);
  }
};

const PrivateSeats private_seats;

}  // namespace
}  // namespace vormell::programs
