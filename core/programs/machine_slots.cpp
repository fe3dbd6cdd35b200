#include "core/programs/machine_slots.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/base/error.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/log.hpp"

namespace vormell::programs {

// Every slot set of the process with descriptors open, so that a forked
// child can close its copies: a lock belongs to the open file description,
// and a child that kept a copy would keep its parent's slots locked (or its
// parent's place in the line) after the parent's death. Closing a copy
// unlocks nothing; only the last close does. Descriptors are opened and
// closed, and the registry changed, under the fork gate, so that no fork
// finds the registry half changed or a descriptor open and not yet in it.
namespace {
std::mutex slot_registry_lock;
std::vector<MachineSlotSet*> slot_registry;
}  // namespace

// In the child only, which has no other thread: no lock taken.
void close_inherited_slot_sets() noexcept {
  for (MachineSlotSet* set : slot_registry) set->close_inherited();
  slot_registry.clear();
}

namespace {

[[maybe_unused]] const int slot_fork_handler = ::pthread_atfork(nullptr, nullptr, close_inherited_slot_sets);

// Whether what `fd` opened is ours alone: owned by us and closed to others.
bool private_to_us(int fd, mode_t kind, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = system_error_text(errno);
    return false;
  }
  if ((st.st_mode & S_IFMT) != kind) why = "of another kind";
  else if (st.st_uid != ::geteuid()) why = "owned by another user";
  else if ((st.st_mode & 077) != 0) why = "open to others";
  return why.empty();
}

// A folder of slots made or found safely: the folder and each slot file are
// refused when they are links, another's, or open to others, since whoever
// could replace or lock them could stall or oversubscribe our programs.
// The slot files are empty and stay: they are the names the processes meet
// at, and nothing is ever written to them. `dir` is the folder, kept open
// for the tickets. Called under the fork gate.
bool open_slot_files(const std::filesystem::path& folder, const std::vector<std::size_t>& numbers, int& dir,
                     std::vector<int>& fds, std::vector<int>& pause_fds, std::string& why) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = system_error_text(errno);
    return false;
  }
  dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    why = errno == ELOOP || errno == ENOTDIR ? "not a folder (a link?)" : system_error_text(errno);
    return false;
  }
  bool safe = private_to_us(dir, S_IFDIR, why);
  for (std::size_t i = 0; safe && i < 2 * numbers.size(); ++i) {
    const bool pause = i >= numbers.size();
    const std::string name = (pause ? "pause-" : "slot-") + std::to_string(numbers[i % numbers.size()]);
    // Non-blocking, so that a FIFO put in a slot's place is refused rather
    // than waited on.
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
      why = name + ": " + (errno == ELOOP ? std::string("a link") : system_error_text(errno));
      safe = false;
      break;
    }
    (pause ? pause_fds : fds).push_back(fd);
    if (!private_to_us(fd, S_IFREG, why)) {
      why = name + ": " + why;
      safe = false;
    }
  }
  if (!safe || fds.empty()) {
    for (int fd : fds) ::close(fd);
    for (int fd : pause_fds) ::close(fd);
    fds.clear();
    pause_fds.clear();
    ::close(dir);
    dir = -1;
  }
  return safe;
}

constexpr std::string_view kTicketPrefix = "wait-";

void unlock_and_close(const std::vector<int>& fds, const std::vector<bool>& held) {
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i] < 0) continue;
    if (held[i]) ::flock(fds[i], LOCK_UN);
    ::close(fds[i]);
  }
}

void close_all(std::vector<int>& fds) noexcept {
  for (int& fd : fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

MachineSlotSet::MachineSlotSet(const MachineSlots& slots) : patience_(slots.patience) {
  std::string why;
  const fork_gate::Hold hold;
  if (!open_slot_files(slots.folder, slots.numbers, dir_, fds_, pause_fds_, why)) {
    log::debug(log::kExtractorTarget, "program seats counted in this process alone",
               {{"folder", slots.folder.string()}, {"why", why}});
    return;
  }
  if (!shared()) return;
  held_.assign(fds_.size(), false);
  pause_held_.assign(pause_fds_.size(), false);
  free_since_.assign(fds_.size(), Clock::time_point{});
  const std::lock_guard registry(slot_registry_lock);
  slot_registry.push_back(this);
}

MachineSlotSet::~MachineSlotSet() {
  if (!shared()) return;
  drop_ticket();
  const fork_gate::Hold hold;
  const std::lock_guard registry(slot_registry_lock);
  std::erase(slot_registry, this);
  unlock_and_close(fds_, held_);
  unlock_and_close(pause_fds_, pause_held_);
  if (dir_ >= 0) ::close(dir_);
}

// A forked child's copies: closed, never unlocked (a lock belongs to the
// open file, which the parent shares).
void MachineSlotSet::close_inherited() noexcept {
  close_all(fds_);
  close_all(pause_fds_);
  if (ticket_ >= 0) ::close(ticket_);
  ticket_ = -1;
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

std::size_t MachineSlotSet::held() const {
  return static_cast<std::size_t>(std::count(held_.begin(), held_.end(), true));
}

std::size_t MachineSlotSet::pauses_held() const {
  return static_cast<std::size_t>(std::count(pause_held_.begin(), pause_held_.end(), true));
}

// No line for these: a pause is never waited for, only done when a place is
// free (else the call that would pause waits for a seat in its turn).
std::optional<int> MachineSlotSet::take_pause_slot() {
  for (std::size_t i = 0; i < pause_fds_.size(); ++i) {
    if (pause_held_[i] || pause_fds_[i] < 0) continue;
    if (::flock(pause_fds_[i], LOCK_EX | LOCK_NB) != 0) continue;
    pause_held_[i] = true;
    return static_cast<int>(i);
  }
  return std::nullopt;
}

void MachineSlotSet::give_back_pause_slot(int slot) {
  if (slot < 0) return;
  const auto i = static_cast<std::size_t>(slot);
  ::flock(pause_fds_[i], LOCK_UN);
  pause_held_[i] = false;
}

std::optional<int> MachineSlotSet::take(bool alone, Clock::time_point now, bool look) {
  if (!spare_.empty()) {
    const int slot = spare_.back();
    spare_.pop_back();
    return slot;
  }
  if (!shared()) return kNoSlot;
  std::optional<std::vector<Ahead>> ahead;  // looked at only once a slot is seen free
  for (std::size_t i = 0; look && i < fds_.size(); ++i) {
    if (held_[i] || fds_[i] < 0) continue;
    if (::flock(fds_[i], LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        log::debug(log::kExtractorTarget, "a program runs without a machine slot", {{"why", system_error_text(errno)}});
        return kNoSlot;
      }
      free_since_[i] = {};
      continue;
    }
    if (!ahead) ahead = others_ahead(now);
    if (free_since_[i] == Clock::time_point{}) free_since_[i] = now;
    // A ticket ahead that has left this slot free for the patience, since
    // both the slot was free and it was ahead, loses its turn.
    bool left_to_one = false;
    for (const Ahead& a : *ahead) {
      if (passed_over_.contains(a.name)) continue;
      if (now - std::max(free_since_[i], a.seen) < patience_) {
        left_to_one = true;
        continue;
      }
      passed_over_.insert(a.name);
      log::debug(log::kExtractorTarget, "a waiter for a machine slot that takes none is passed over",
                 {{"ticket", a.name}});
    }
    if (!left_to_one) {
      held_[i] = true;
      free_since_[i] = {};
      drop_ticket();  // served: a further wait is at the back of the line
      return static_cast<int>(i);
    }
    ::flock(fds_[i], LOCK_UN);  // the turn of a waiter ahead in the line
  }
  if (alone) return kOwnSeat;
  return std::nullopt;
}

void MachineSlotSet::give_back(int slot, bool queue, Clock::time_point now) {
  if (slot < 0) return;
  if (queue && others_ahead(now).empty()) {
    spare_.push_back(slot);
    return;
  }
  unlock(slot);
}

void MachineSlotSet::unlock_spares_and_hold_place(bool waits) {
  for (int slot : spare_) unlock(slot);
  spare_.clear();
  if (!shared()) return;
  if (waits) take_ticket();
  else drop_ticket();
}

void MachineSlotSet::unlock(int slot) {
  const auto i = static_cast<std::size_t>(slot);
  ::flock(fds_[i], LOCK_UN);
  held_[i] = false;
}

std::vector<MachineSlotSet::Ahead> MachineSlotSet::others_ahead(Clock::time_point now) {
  std::vector<Ahead> ahead;
  if (dir_ < 0) return ahead;
  std::set<std::string> present;
  {
    // The listing's descriptor is opened and closed under the gate, so that
    // no fork keeps a copy of it.
    const fork_gate::Hold hold;
    const int listing = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return ahead;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
      ::close(listing);
      return ahead;
    }
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (!name.starts_with(kTicketPrefix) || name == ticket_name_) continue;
      if (!ticket_name_.empty() && name > ticket_name_) continue;
      if (!live_ticket(entry->d_name)) continue;
      std::string owned(name);
      if (passed_over_.contains(owned)) {
        present.insert(std::move(owned));
        continue;
      }
      const auto seen = seen_ahead_.try_emplace(owned, now).first->second;
      ahead.push_back({owned, seen});
      present.insert(std::move(owned));
    }
    ::closedir(folder);
  }
  // What is remembered of a ticket lasts while its name is there (and ahead).
  std::erase_if(passed_over_, [&](const std::string& name) { return !present.contains(name); });
  std::erase_if(seen_ahead_, [&](const auto& entry) { return !present.contains(entry.first); });
  return ahead;
}

bool MachineSlotSet::live_ticket(const char* name) {
  // Locked only for a moment, under the gate: a fork that kept a copy of
  // that lock would keep a dead waiter's ticket looking alive.
  const fork_gate::Hold hold;
  const int fd = ::openat(dir_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  // Names are never used twice, so the name removed is the dead one's.
  if (!live) ::unlinkat(dir_, name, 0);
  ::close(fd);
  return live;
}

void MachineSlotSet::take_ticket() {
  if (!ticket_name_.empty()) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    char name[64];
    std::snprintf(name, sizeof name, "%.*s%020lld-%ld", static_cast<int>(kTicketPrefix.size()), kTicketPrefix.data(),
                  static_cast<long long>(since.count()), static_cast<long>(::getpid()));
    const fork_gate::Hold hold;
    const int fd = ::openat(dir_, name, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;  // no place in the line: we wait all the same, only not in turn
    }
    // Between the making and the lock, another process may have found the
    // ticket unlocked and removed it: then it is not in the line, and
    // another is made.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    ticket_ = fd;
    ticket_name_ = name;
    return;
  }
}

void MachineSlotSet::drop_ticket() {
  if (ticket_name_.empty()) return;
  ::unlinkat(dir_, ticket_name_.c_str(), 0);
  const fork_gate::Hold hold;
  if (ticket_ >= 0) ::close(ticket_);
  ticket_ = -1;
  ticket_name_.clear();
}

}  // namespace vormell::programs
