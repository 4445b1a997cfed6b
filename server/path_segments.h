// The segments of a request path, percent-decoded one by one (RFC 3986): "/api/UserProfile/SetName/A%2FB"
// gives "api", "UserProfile", "SetName", "A/B". Splitting comes first, so an encoded "/" stays
// inside its segment, and the decoded text is only ever compared with table keys, never used as
// a path, so "..", "%2e%2e", backslashes and NUL bytes name nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brannoc::Server {

// No value when the path does not begin with "/" or holds a "%" not followed by two hexadecimal
// digits. An empty segment stays (a final "/" gives a last segment "").
std::optional<std::vector<std::string>> SplitPath(std::string_view path);

}  // namespace Brannoc::Server
