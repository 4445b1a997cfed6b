// The server's HTTP request parser on arbitrary bytes, with its real limits and with tiny ones:
// it never crashes, a complete request lies within the input and within the limits, reading
// exactly its bytes again gives the same request, and any shorter part of it is incomplete.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/request_parser.h"

namespace {

using Brannoc::Server::HttpLimits;
using Brannoc::Server::ParseRequest;
using Brannoc::Server::ParseResult;
using Brannoc::Server::ParseStatus;

bool Same(const ParseResult& a, const ParseResult& b) {
  return a.Status == b.Status && a.Consumed == b.Consumed && a.Parsed.Method == b.Parsed.Method && a.Parsed.Target == b.Parsed.Target &&
         a.Parsed.Authorization == b.Parsed.Authorization && a.Parsed.SettingsVersion == b.Parsed.SettingsVersion && a.Parsed.Body == b.Parsed.Body;
}

void Check(std::string_view bytes, const HttpLimits& limits) {
  const ParseResult r = ParseRequest(bytes, limits);
  const int status = Brannoc::Server::ParseFailureStatus(r.Status);
  switch (r.Status) {
    case ParseStatus::COMPLETE:
    case ParseStatus::INCOMPLETE:
      if (status != 0) std::abort();
      break;
    case ParseStatus::HEADERS_TOO_LARGE:
      if (status != 431) std::abort();
      break;
    case ParseStatus::BODY_TOO_LARGE:
      if (status != 413) std::abort();
      break;
    case ParseStatus::MALFORMED:
      if (status != 400) std::abort();
      break;
  }
  if (r.Status != ParseStatus::COMPLETE) return;
  if (r.Consumed == 0 || r.Consumed > bytes.size()) std::abort();
  if (r.Parsed.Body.size() > limits.BodyBytes) std::abort();
  if (r.Parsed.Method.empty() || r.Parsed.Target.empty()) std::abort();
  // The request's own bytes, and nothing after them, make the same request.
  const std::string_view own = bytes.substr(0, r.Consumed);
  if (!Same(ParseRequest(own, limits), r)) std::abort();
  // Cut anywhere before its end (a place the input picks), it is not yet a request.
  const std::size_t cut = static_cast<unsigned char>(bytes[0]) * r.Consumed / 256;
  if (ParseRequest(own.substr(0, cut), limits).Status != ParseStatus::INCOMPLETE) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes, HttpLimits{});
  Check(bytes, HttpLimits{.HeaderBytes = 96, .BodyBytes = 16});
  return 0;
}
