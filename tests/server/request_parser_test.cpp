// The request parser's limits at their exact edges, and what it keeps of a request.
#include <gtest/gtest.h>

#include "server/request_parser.h"

namespace {

using namespace Brannoc::Server;

// A request whose line and headers take exactly size bytes (the final empty line included).
std::string RequestOfHeaderSize(std::size_t size) {
  const std::string start = "GET /api/HighScore HTTP/1.1\r\nHost: a\r\nX-Pad: ";
  const std::string end = "\r\n\r\n";
  // The fixed parts take 45 and 4 bytes, so a size of 8192 gets 8143 bytes of padding. A size
  // below 49 would wrap around in the unsigned subtraction.
  return start + std::string(size - start.size() - end.size(), 'p') + end;
}

TEST(RequestParserTest, HeadersUpTo8KiBAreRead) {
  // 8192 bytes is the last size accepted, and a single byte more is refused.
  EXPECT_EQ(ParseRequest(RequestOfHeaderSize(8192)).Status, ParseStatus::COMPLETE);
  EXPECT_EQ(ParseRequest(RequestOfHeaderSize(8193)).Status, ParseStatus::HEADERS_TOO_LARGE);
  EXPECT_EQ(ParseFailureStatus(ParseStatus::HEADERS_TOO_LARGE), 431);
  // Too large is known before the headers end.
  EXPECT_EQ(ParseRequest("GET / HTTP/1.1\r\nX: " + std::string(9000, 'p')).Status, ParseStatus::HEADERS_TOO_LARGE);
}

TEST(RequestParserTest, BodiesUpTo4KiBAreRead) {
  // The declared length and the bytes really sent are separate, so a test can announce a body that
  // never arrives.
  auto post = [](std::size_t length, std::size_t sent) {
    return "POST /api/UserProfile/GetToken HTTP/1.1\r\nHost: a\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + std::string(sent, 'b');
  };
  const ParseResult ok = ParseRequest(post(4096, 4096));
  EXPECT_EQ(ok.Status, ParseStatus::COMPLETE);
  EXPECT_EQ(ok.Parsed.Body.size(), 4096u);
  EXPECT_EQ(ParseRequest(post(4097, 4097)).Status, ParseStatus::BODY_TOO_LARGE);
  // A declared length beyond the limit is refused before any body byte.
  EXPECT_EQ(ParseRequest(post(99999999999, 0)).Status, ParseStatus::BODY_TOO_LARGE);
  EXPECT_EQ(ParseFailureStatus(ParseStatus::BODY_TOO_LARGE), 413);
  // Chunk sizes are hexadecimal: 1001 is 4097, one byte over the limit. No Content-Length
  // announces it, so the limit must hold for chunked bodies too.
  const std::string chunked = "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n1001\r\n" + std::string(4097, 'c') + "\r\n0\r\n\r\n";
  EXPECT_EQ(ParseRequest(chunked).Status, ParseStatus::BODY_TOO_LARGE);
}

TEST(RequestParserTest, KeepsMethodTargetAuthorizationSettingsVersionAndBody) {
  // The lower-case header name must be matched regardless of case, and the start of a second
  // request follows the body directly.
  const ParseResult r = ParseRequest(
      "POST /api/UserProfile/SetName/A%20B?x=1 HTTP/1.1\r\nHost: a\r\nauthorization: Bearer t.o.k\r\nSettingsVersion: 12\r\n"
      "Content-Length: 2\r\n\r\n{}GET / HTTP/1.1\r\n");
  ASSERT_EQ(r.Status, ParseStatus::COMPLETE);
  EXPECT_EQ(r.Parsed.Method, "POST");
  EXPECT_EQ(r.Parsed.Target, "/api/UserProfile/SetName/A%20B?x=1");
  // The path loses its query, but %20 stays encoded.
  EXPECT_EQ(TargetPath(r.Parsed.Target), "/api/UserProfile/SetName/A%20B");
  EXPECT_EQ(r.Parsed.Authorization, "Bearer t.o.k");
  EXPECT_EQ(r.Parsed.SettingsVersion, "12");
  EXPECT_EQ(r.Parsed.Body, "{}");
  // Consumed ends right after "{}", so the bytes of the next request are left for the next parse.
  EXPECT_EQ(r.Consumed, std::string_view("POST /api/UserProfile/SetName/A%20B?x=1 HTTP/1.1\r\nHost: a\r\nauthorization: Bearer t.o.k\r\n"
                                         "SettingsVersion: 12\r\nContent-Length: 2\r\n\r\n{}")
                            .size());
}

TEST(RequestParserTest, MalformedAndIncompleteRequests) {
  // Covers a missing target and version, an unknown version, a space inside the method, a header
  // without a colon, a control character in the target, a negative length and two lengths that
  // disagree.
  for (const char* bad : {"GET\r\n\r\n", "GET / HTTP/9.9\r\n\r\n", "G ET / HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                          "GET /\x01 HTTP/1.1\r\n\r\n", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"})
    EXPECT_EQ(ParseRequest(bad).Status, ParseStatus::MALFORMED) << bad;
  // Input that is merely cut short, down to none at all, must not count as malformed, since more
  // bytes can still complete it. The last case has two of its five body bytes.
  for (const char* partial : {"", "GET / HT", "GET / HTTP/1.1\r\nHost: a\r\n", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"})
    EXPECT_EQ(ParseRequest(partial).Status, ParseStatus::INCOMPLETE) << partial;
}

}  // namespace
