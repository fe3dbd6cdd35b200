/*
 * Keeps one process-wide sink behind a mutex, plus a relaxed flag that lets `emit` return before
 * any event is built while no sink is installed. `emit` copies the sink's shared pointer under the
 * lock and calls it outside the lock. `ScopedLogCapture` installs a collecting sink and puts back
 * the previous one when it ends.
 */
#include "core/base/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace vormell::log {
namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
// Shared, so a caller of `emit` keeps the sink it copied alive while `set_sink` replaces it.
std::shared_ptr<const Sink> g_sink;  // guarded by g_mutex

}  // namespace

const std::string* Event::field(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

bool enabled() noexcept { return g_enabled.load(std::memory_order_relaxed); }

void emit(Level level, std::string_view target, std::string message,
          std::initializer_list<Field> fields) {
  if (!enabled()) return;
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(g_mutex);
    // Only the pointer copy is locked; the sink itself runs unlocked, so a slow sink never blocks
    // `set_sink`.
    sink = g_sink;
  }
  if (!sink || !*sink) return;
  Event event{level, std::string(target), std::move(message), std::vector<Field>(fields)};
  (*sink)(event);
}

Sink set_sink(Sink sink) {
  std::lock_guard lock(g_mutex);
  Sink previous = g_sink ? *g_sink : Sink{};
  const bool on = static_cast<bool>(sink);
  g_sink = on ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  // Set under the same lock as the sink, so the flag and the sink change together.
  g_enabled.store(on, std::memory_order_relaxed);
  return previous;
}

struct ScopedLogCapture::State {
  mutable std::mutex mutex;
  std::vector<Event> events;
};

// The sink shares the state, so an event still being delivered on another
// thread when the capture ends writes into live memory.
ScopedLogCapture::ScopedLogCapture() : state_(std::make_shared<State>()) {
  auto state = state_;
  previous_ = set_sink([state](const Event& e) {
    std::lock_guard lock(state->mutex);
    state->events.push_back(e);
  });
}

ScopedLogCapture::~ScopedLogCapture() {
  set_sink(std::move(previous_));
}

std::vector<Event> ScopedLogCapture::events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

}  // namespace vormell::log
