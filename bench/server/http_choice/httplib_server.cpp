// The smallest HTTPS server on cpp-httplib that answers every GET with one fixed JSON body,
// keeping connections alive: one part of the HTTP library comparison (run_http_choice.sh).
//
//   bench_http_httplib PORT CERT KEY BODY THREADS
//
// cpp-httplib serves each connection on one pool thread from its first request to its last, so a
// keep-alive client needs a thread per open connection: THREADS must be at least the number of
// connections the client opens, or the connections beyond it wait. Its default limit of 5 requests
// per connection is lifted so that connections really stay open, as with the other servers.
#include <httplib.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PORT CERT KEY BODY THREADS\n", argv[0]);
    return 2;
  }
  // A write to a connection the client has closed must fail, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  const int port = std::atoi(argv[1]);
  std::ifstream in(argv[4], std::ios::binary);
  const std::string body(std::istreambuf_iterator<char>(in), {});
  const auto threads = static_cast<size_t>(std::atoi(argv[5]));

  httplib::SSLServer server(argv[2], argv[3]);
  if (!server.is_valid()) {
    std::fprintf(stderr, "cannot load the certificate or key\n");
    return 1;
  }
  SSL_CTX_set_min_proto_version(server.ssl_context(), TLS1_2_VERSION);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_keep_alive_max_count(1u << 30);
  server.Get("/.*", [&body](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/json");
  });
  if (!server.listen("127.0.0.1", port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  return 0;
}
