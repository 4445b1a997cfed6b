// The command line of brannoc-server.
//
//   brannoc-server --listen ADDR:PORT --db URL --content DIR --bundles DIR --cert FILE --key FILE
//                  --secret-file FILE --settings-version N [--dev]
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Brannoc::Server {

class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerOptions {
  std::string ListenAddress = "127.0.0.1";
  uint16_t ListenPort = 44381;
  std::string Db;  // empty: sqlite: beside the secret file
  std::string Content, Bundles, Cert, Key, SecretFile;
  int32_t SettingsVersion = 0;
  bool Dev = false;
  int MaxConnectionsPerAddress = 64;
  std::chrono::milliseconds RequestTimeout{8000};
  int Threads = 0;
  bool Help = false;
};

// Throws OptionsError naming the flag. With --help, Help is set and nothing else is checked.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);
std::string ServerHelp();

}  // namespace Brannoc::Server
