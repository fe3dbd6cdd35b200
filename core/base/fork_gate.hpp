// The fork gate: a process may be forked at any moment (multiprocessing,
// os.fork) while our threads read documents, and the forked process has only
// the forking thread. A lock that another thread held at the fork stays held
// there for good: poppler's global parameters, iconv's module table, the
// pipes of a program being started. So each section that takes such a lock
// holds the gate, and a fork waits at the gate until the sections of the
// moment are done.
//
// A hold is as short as one library call (one page, one converter opened),
// so a fork waits for about one page. A fork waiting at the gate keeps new
// holds back until it is through, so threads reading page after page cannot
// keep it waiting. Hence the rules for a hold:
// - never wait while holding it for anything that may take long or that may
//   need the gate: a seat of the program pool, a child, a transfer, the
//   interpreter lock, another thread's work (its holds would wait behind the
//   fork, and the fork behind ours);
// - a hold on a thread that holds the gate already takes nothing more (the
//   outer hold covers it), so nesting is safe, if pointless.
#pragma once

#include <utility>

namespace vormell::fork_gate {

// Holds the gate from its construction to its end. Cheap when no fork waits:
// one uncontended shared lock.
class Hold {
 public:
  Hold() noexcept;
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// `call()` under a hold.
template <class Call>
decltype(auto) held(Call&& call) {
  const Hold hold;
  return std::forward<Call>(call)();
}

}  // namespace vormell::fork_gate
