// brannoc-server: see server/README.md and `brannoc-server --help`.
#include <iostream>
#include <span>
#include <string>

#include "server/server_app.h"

int main(int argc, char** argv) {
  using namespace Brannoc::Server;
  std::vector<std::string> args(argv + 1, argv + argc);
  ServerOptions options;
  try {
    options = ParseServerOptions(args);
  } catch (const OptionsError& e) {
    std::cerr << "brannoc-server: " << e.what() << "\n";
    return 2;
  }
  if (options.Help) {
    std::cout << ServerHelp();
    return 0;
  }
  // One line per event on standard error, with the time in UTC. A batch goes out in one write;
  // LogOutput calls this by one thread at a time, so the text buffer needs no lock of its own.
  auto log = [text = std::string()](std::span<const LogLine> lines) mutable {
    text.clear();
    for (const LogLine& line : lines) {
      AppendUtcTime(text, line.Time);
      text += ' ';
      text += line.Text;
      text += '\n';
    }
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
    // A burst of long lines can make the buffer large; it does not keep more than 1 MiB between batches.
    if (text.capacity() > 1024 * 1024) std::string().swap(text);
  };
  try {
    ServerApp app(options, log, std::cout);
    app.Run();
  } catch (const std::exception& e) {
    std::cerr << "brannoc-server: cannot start: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
