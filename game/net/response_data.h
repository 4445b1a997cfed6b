// ResponseData: the result of one server request, read by the caller after the request's routine
// has ended. Made new for each request.
#pragma once

#include <optional>
#include <string>

namespace Brannoc {

struct ResponseData {
  std::optional<std::string> dataString;  // the body as text; absent until a successful answer
  std::optional<std::string> name;        // the file name the caller passed with a GET
  bool isNetworkError = false;            // the request did not reach the server
};

}  // namespace Brannoc
