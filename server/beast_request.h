// Shared by request_parser.cpp and http_server.cpp only: the Beast side of request parsing, so
// the transport and ParseRequest cannot differ. Not for other files (it pulls in Beast).
#pragma once

#include <boost/beast/http.hpp>

#include "server/request_parser.h"

namespace Brannoc::Server::BeastRequest {

namespace http = boost::beast::http;
using Parser = http::request_parser<http::string_body>;

// Beast holds the request line and the fields each to header_limit on its own, so a request line
// of nearly 8 KiB could come with 8 KiB of fields. The limit is on both together: the caller
// reads the header alone first and checks the bytes it took with HeaderTooLarge.
inline bool HeaderTooLarge(std::size_t header_bytes, const HttpLimits& limits) { return header_bytes > limits.HeaderBytes; }

inline void ApplyLimits(Parser& parser, const HttpLimits& limits) {
  parser.header_limit(static_cast<std::uint32_t>(limits.HeaderBytes));
  parser.body_limit(limits.BodyBytes);
}

// What a parser error means for the answer; network errors are not parser errors and give
// Malformed too, so the caller tells those apart first.
inline ParseStatus StatusOf(const boost::system::error_code& error) {
  if (error == http::error::header_limit || error == boost::beast::http::error::buffer_overflow) return ParseStatus::HEADERS_TOO_LARGE;
  if (error == http::error::body_limit) return ParseStatus::BODY_TOO_LARGE;
  if (error == http::error::need_more || error == http::error::partial_message) return ParseStatus::INCOMPLETE;
  return ParseStatus::MALFORMED;
}

inline Request ToRequest(const http::request<http::string_body>& message) {
  Request r;
  r.Method = std::string(message.method_string());
  r.Target = std::string(message.target());
  if (const auto found = message.find(http::field::authorization); found != message.end()) r.Authorization = std::string(found->value());
  if (const auto found = message.find("SettingsVersion"); found != message.end()) r.SettingsVersion = std::string(found->value());
  r.Body = message.body();
  return r;
}

}  // namespace Brannoc::Server::BeastRequest
