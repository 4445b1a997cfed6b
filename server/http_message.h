// Request and Response: one HTTP exchange as the application sees it, without sockets, so that
// the whole API can be called and tested directly (Api::Handle) and the transport stays a thin
// layer around it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brannoc::Server {

// A pointer to one empty text that owns nothing (an aliasing pointer without an owner), so
// copying it touches no reference count shared by the threads.
inline std::shared_ptr<const std::string> EmptyBody() {
  static const std::string empty;
  return std::shared_ptr<const std::string>(std::shared_ptr<const void>(), &empty);
}

// What the request parser keeps of a request: the header values the server reads, nothing else.
struct Request {
  std::string Method;           // "GET", "HEAD", "POST", ... as sent
  std::string Target;           // the request target as sent: path, and "?" query when there is one
  std::string Authorization;    // the "Authorization" header's value; empty when absent
  std::string SettingsVersion;  // the "SettingsVersion" header's value; empty when absent
  std::string Body;
};

struct Response {
  int Status = 200;
  std::string ContentType;  // empty: no Content-Type header
  // Shared so that cached answers (the high-score table, settings files, bundles) are sent
  // without a copy. Never null; by default the empty text, which costs no allocation.
  std::shared_ptr<const std::string> Body = EmptyBody();
  std::vector<std::pair<std::string, std::string>> Headers;  // extra headers (Allow, WWW-Authenticate)
  // What the log line adds after the status (why a request was refused); never a secret.
  std::string Note;
};

// The path of a target: everything before the first "?".
inline std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace Brannoc::Server
