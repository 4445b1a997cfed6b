/*
 * Turns the argument list into a ServerOptions and builds the usage text. Parsing is one pass from
 * left to right that stores each value over the default, so a repeated flag keeps its last value.
 * The checks that need the whole set follow: required flags, the clash of --dev with a given
 * certificate, and the default database path. --help ends the pass at once, before those checks.
 */
#include "server/server_options.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "server/storage.h"

namespace Brannoc::Server {
namespace {

template <class I>
I Integer(const std::string& flag, const std::string& text, I min, I max) {
  I value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    throw OptionsError(flag + ": expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", got \"" + text + "\"");
  return value;
}

}  // namespace

std::string ServerHelp() {
  std::string schemes;
  // Joins the schemes with a colon after each: a and b give "a:, b:".
  for (const std::string& s : StorageSchemes()) schemes += (schemes.empty() ? "" : ", ") + s + ":";
  return "usage: brannoc-server --listen ADDR:PORT --db URL --content DIR --bundles DIR --cert FILE --key FILE\n"
         "                      --secret-file FILE --settings-version N [--dev]\n"
         "\n"
         "The game server: accounts, tokens, names, best scores, the high-score table, the settings files\n"
         "and the asset bundles, over HTTPS.\n"
         "\n"
         "  --listen ADDR:PORT     address to serve on (default 127.0.0.1:44381; IPv6 as [::1]:44381)\n"
         "  --db URL               sqlite:PATH (one server; default sqlite: beside --secret-file) or\n"
         "                         postgresql://... (several servers on one database); this build has " + schemes + "\n"
         "  --content DIR          the package resources folder `brannoc-content package` makes\n"
         "  --bundles DIR          asset bundles, one folder per platform (AssetBundles/<platform>/<name>)\n"
         "  --cert FILE            TLS certificate chain (PEM); not needed with --dev\n"
         "  --key FILE             TLS private key (PEM); not needed with --dev\n"
         "  --secret-file FILE     the server's key (32 random bytes, made 0600 when missing)\n"
         "  --settings-version N   the settings version admin/Settings/Version answers\n"
         "  --dev                  make (when missing) and use a local certificate authority and a certificate\n"
         "                         for 127.0.0.1 and localhost in the folder of --secret-file\n"
         "  --max-connections-per-address N   open connections one address may hold (default 64)\n"
         "  --request-timeout SECONDS         time a request (and the TLS handshake) may take to arrive\n"
         "                                    whole, also the idle time between keep-alive requests (default 8)\n"
         "  --threads N            serving threads (default: one per processor)\n"
         "  --help                 this text\n"
         "\n"
         "SIGHUP reloads --content and --bundles; a folder that does not load keeps the old content.\n";
}

ServerOptions ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptions o;
  // 0 is a legal settings version and also the field's default, so the value alone cannot tell
  // whether the flag was given.
  bool saw_version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      o.Help = true;
      return o;
    }
    if (flag == "--dev") {
      o.Dev = true;
      continue;
    }
    // Every flag below takes a value, so none of them can be the last argument. The next argument
    // is taken as the value even when it begins with dashes.
    if (i + 1 >= args.size()) throw OptionsError(flag.starts_with("--") ? flag + ": needs a value" : "unknown argument \"" + flag + "\"");
    const std::string& value = args[++i];
    if (flag == "--listen") {
      // The last colon splits host from port, since an IPv6 address has colons of its own:
      // "[::1]:44381" gives "[::1]" and 44381, and dropping the brackets leaves "::1".
      const std::size_t colon = value.rfind(':');
      if (colon == std::string::npos) throw OptionsError("--listen: expected ADDR:PORT, got \"" + value + "\"");
      std::string host = value.substr(0, colon);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
      if (host.empty()) throw OptionsError("--listen: expected ADDR:PORT, got \"" + value + "\"");
      o.ListenAddress = host;
      o.ListenPort = Integer<uint16_t>("--listen", value.substr(colon + 1), 0, 65535);
    } else if (flag == "--db") {
      o.Db = value;
    } else if (flag == "--content") {
      o.Content = value;
    } else if (flag == "--bundles") {
      o.Bundles = value;
    } else if (flag == "--cert") {
      o.Cert = value;
    } else if (flag == "--key") {
      o.Key = value;
    } else if (flag == "--secret-file") {
      o.SecretFile = value;
    } else if (flag == "--settings-version") {
      o.SettingsVersion = Integer<int32_t>(flag, value, INT32_MIN, INT32_MAX);
      saw_version = true;
    } else if (flag == "--max-connections-per-address") {
      o.MaxConnectionsPerAddress = Integer<int>(flag, value, 1, 1000000);
    } else if (flag == "--request-timeout") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // strtod stops at the first character it cannot use: *end catches trailing text, and an
      // empty value needs its own test because *end is then already the terminator. NaN would slip
      // through both comparisons, hence isfinite.
      if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600)
        throw OptionsError("--request-timeout: expected seconds above 0 and at most 3600, got \"" + value + "\"");
      // Rounds up so that a tiny positive value does not become a zero timeout: 0.0001 s is 0.1 ms
      // and is stored as 1 ms.
      o.RequestTimeout = std::chrono::milliseconds(static_cast<int64_t>(std::ceil(seconds * 1000)));
    } else if (flag == "--threads") {
      o.Threads = Integer<int>(flag, value, 1, 1024);
    } else {
      throw OptionsError("unknown flag \"" + flag + "\" (--help lists them)");
    }
  }
  // Works on the stored text, so a flag given an empty value counts as missing.
  auto need = [](const std::string& v, const char* flag) {
    if (v.empty()) throw OptionsError(std::string(flag) + " is required (--help lists the flags)");
  };
  need(o.Content, "--content");
  need(o.Bundles, "--bundles");
  need(o.SecretFile, "--secret-file");
  if (!saw_version) throw OptionsError("--settings-version is required (--help lists the flags)");
  if (!o.Dev) {
    need(o.Cert, "--cert");
    need(o.Key, "--key");
  } else if (!o.Cert.empty() || !o.Key.empty()) {
    throw OptionsError("--dev makes and uses its own certificate: leave out --cert and --key");
  }
  if (o.Db.empty()) {
    // SecretFile is known to be non-empty here. "/var/lib/brannoc/secret.key" gives
    // "sqlite:/var/lib/brannoc/brannoc-server.db"; a bare file name has an empty parent, which
    // leaves a relative database path.
    const std::filesystem::path folder = std::filesystem::path(o.SecretFile).parent_path();
    o.Db = "sqlite:" + (folder / "brannoc-server.db").string();
  }
  return o;
}

}  // namespace Brannoc::Server
