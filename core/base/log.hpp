// Structured diagnostics: level, target, message and named fields.
//
// No sink is installed by default, so events are dropped before any text is
// built. A sink (tests install one through `ScopedLogCapture`) sees every event
// from every thread; it must be thread-safe itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vormell::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// The targets of the rooms, one place for all so that two rooms never share
// one by accident and a log filter can name them.
inline constexpr std::string_view kExtractorTarget = "vormell_core::converter::extractor";
inline constexpr std::string_view kLlmTarget = "vormell_core::converter::llm";
inline constexpr std::string_view kPubChemTarget = "vormell_core::converter::pubchem";

struct Field {
  std::string name;
  std::string value;
};

struct Event {
  Level level;
  std::string target;
  std::string message;
  std::vector<Field> fields;

  // The value of the named field, or nullptr.
  const std::string* field(std::string_view name) const;
};

using Sink = std::function<void(const Event&)>;

// True when a sink is installed; lets callers skip building costly fields.
bool enabled() noexcept;

void emit(Level level, std::string_view target, std::string message,
          std::initializer_list<Field> fields = {});

inline void trace(std::string_view target, std::string message, std::initializer_list<Field> f = {}) {
  emit(Level::Trace, target, std::move(message), f);
}
inline void debug(std::string_view target, std::string message, std::initializer_list<Field> f = {}) {
  emit(Level::Debug, target, std::move(message), f);
}
inline void warn(std::string_view target, std::string message, std::initializer_list<Field> f = {}) {
  emit(Level::Warn, target, std::move(message), f);
}

// Installs `sink` (or removes it with an empty one); gives the previous sink.
Sink set_sink(Sink sink);

// Collects the events emitted while it lives (tests).
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<Event> events() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  Sink previous_;
};

}  // namespace vormell::log
