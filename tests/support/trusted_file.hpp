// The file of authorities that a C++ test program's transfers trust in place
// of the system's: a file of the test's own, which the test may write again
// between requests, as the system's is when authorities are put in or taken
// out. The client reads the file that the program's
// `vormell_test_authorities_file` names; each program that defines it (once)
// returns `trusted_file_path` there.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_dir.hpp"

namespace vormell::test {

// The path that a `TrustedFile` names while it lives; null: the system's.
inline std::atomic<const char*> trusted_file_path{nullptr};

class TrustedFile {
 public:
  explicit TrustedFile(const std::string& pems) : path_(dir_.file("authorities.pem")) {
    write(pems);
    trusted_file_path = path_.c_str();
  }
  ~TrustedFile() { trusted_file_path = nullptr; }
  TrustedFile(const TrustedFile&) = delete;
  TrustedFile& operator=(const TrustedFile&) = delete;

  // Writes the file again in place (its inode kept), and gives it a time of
  // change of its own, one second after the last: a change the client sees
  // whatever the clock's grain, even when the size stays.
  void write(const std::string& bytes) {
    dir_.write("authorities.pem", bytes);
    stamp(path_);
  }
  // Puts a new file in its place by a rename (a new inode), as a system's
  // tool replaces its bundle.
  void replace(const std::string& bytes) {
    const std::string next = dir_.write("authorities.pem.new", bytes);
    stamp(next);
    if (std::rename(next.c_str(), path_.c_str()) != 0) throw std::runtime_error("trusted file not replaced");
  }
  const std::string& path() const { return path_; }

 private:
  void stamp(const std::string& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + ++changes_, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("trusted file not stamped");
  }

  testing::ScratchDir dir_;
  std::string path_;
  long changes_ = 0;
};

}  // namespace vormell::test
