// The one road to an LLM service: one system prompt and one user message in,
// the model's answer text out, over either wire protocol, with the repeats of
// a request that the service refused as overloaded.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/llm/client.hpp"

namespace vormell::llm {

// Blocks the calling thread for the exchange (and its waits before repeats);
// it touches nothing shared but the client, which it only reads, so two calls
// may run at once on one client.
//
// Errors: Http (transport, time-out, a refused header value, a 2xx body that
// is not JSON), LlmApi (status and body after the repeats on 429 and 529, or
// any other status outside 200-299; without a status, a 2xx body past
// 64 MiB), LlmParse (an answer without its text). An OpenAI-compatible
// answer comes back without a code fence around it; an Anthropic answer
// comes back as sent. Whatever the service sent, the answer, the error
// texts and the events carry the key in no spelling, and the errors and
// events quote its texts cut (core/base/redact.hpp).
Result<std::string> call_llm(const LlmClient& client, std::string_view system_prompt,
                             std::string_view user_message);

}  // namespace vormell::llm
