/*
 * Runs bytes in memory through the Beast parser in two stages, header alone and then body, adding
 * up what each step consumes. The result is either a complete request with its length or the
 * reason there is none.
 */
#include "server/request_parser.h"

#include "server/beast_request.h"

namespace Brannoc::Server {

ParseResult ParseRequest(std::string_view bytes, const HttpLimits& limits) {
  ParseResult result;
  BeastRequest::Parser parser;
  BeastRequest::ApplyLimits(parser, limits);
  // Header first, to hold its size against the limit (see BeastRequest::HeaderTooLarge), then the body.
  parser.eager(false);
  boost::system::error_code error;
  std::size_t used = 0;
  bool header_checked = false;
  while (used < bytes.size() && !parser.is_done()) {
    if (parser.is_header_done() && !header_checked) {
      header_checked = true;
      if (BeastRequest::HeaderTooLarge(used, limits)) {
        result.Status = ParseStatus::HEADERS_TOO_LARGE;
        return result;
      }
      parser.eager(true);
    }
    const std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    used += n;
    // Needing more input is not a failure here, so the error is cleared; a step that also consumed
    // nothing ends the loop, which prevents spinning.
    if (error == BeastRequest::http::error::need_more) {
      error = {};
      // The parser wants more than it has; with all bytes given that means the input ended.
      if (n == 0) break;
      continue;
    }
    if (error) {
      result.Status = BeastRequest::StatusOf(error);
      return result;
    }
  }
  // The loop can end exactly at the header's end, before its own check ran, so the size is tested
  // here as well.
  if (parser.is_header_done() && !header_checked && BeastRequest::HeaderTooLarge(used, limits)) {
    result.Status = ParseStatus::HEADERS_TOO_LARGE;
    return result;
  }
  if (!parser.is_done()) {
    result.Status = ParseStatus::INCOMPLETE;
    return result;
  }
  result.Status = ParseStatus::COMPLETE;
  result.Parsed = BeastRequest::ToRequest(parser.get());
  // Bytes beyond this count are left unread, for instance a following pipelined request.
  result.Consumed = used;
  return result;
}

int ParseFailureStatus(ParseStatus status) {
  switch (status) {
    case ParseStatus::HEADERS_TOO_LARGE: return 431;
    case ParseStatus::BODY_TOO_LARGE: return 413;
    case ParseStatus::MALFORMED: return 400;
    case ParseStatus::COMPLETE:
    case ParseStatus::INCOMPLETE: return 0;
  }
  return 400;
}

}  // namespace Brannoc::Server
