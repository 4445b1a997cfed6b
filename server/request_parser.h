// The HTTP/1.1 request parser with the server's limits: request line and headers at most 8 KiB
// (431 beyond), a body at most 4 KiB (413 beyond). The transport parses with exactly these
// settings; ParseRequest runs them over bytes in memory, for tests and the fuzz target.
//
//   ParseResult r = ParseRequest("GET /api/HighScore HTTP/1.1\r\nHost: a\r\n\r\n");
//   if (r.Status == ParseStatus::COMPLETE) api.Handle(r.Parsed);
#pragma once

#include <cstddef>
#include <string_view>

#include "server/http_message.h"

namespace Brannoc::Server {

struct HttpLimits {
  std::size_t HeaderBytes = 8 * 1024;  // request line and headers together
  std::size_t BodyBytes = 4 * 1024;
};

enum class ParseStatus {
  COMPLETE,         // one whole request; Parsed holds it
  INCOMPLETE,       // the bytes end before the request does
  HEADERS_TOO_LARGE,  // answered 431
  BODY_TOO_LARGE,     // answered 413 (a Content-Length above the limit is refused before the body)
  MALFORMED,        // answered 400
};

struct ParseResult {
  ParseStatus Status = ParseStatus::INCOMPLETE;
  Request Parsed;
  std::size_t Consumed = 0;  // bytes of the input the complete request took
};

// Parses the first request in bytes. Never throws for any input.
ParseResult ParseRequest(std::string_view bytes, const HttpLimits& limits = {});

// The status a failed parse is answered with (0 for Complete and Incomplete).
int ParseFailureStatus(ParseStatus status);

}  // namespace Brannoc::Server
