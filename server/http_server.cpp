#include "server/http_server.h"

#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

#include "server/beast_request.h"

namespace Brannoc::Server {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Open connections per remote address.
class AddressCounter {
 public:
  explicit AddressCounter(int limit) : limit_(limit) {}
  bool TryAdd(const std::string& address) {
    std::lock_guard lock(mutex_);
    int& n = counts_[address];
    if (n >= limit_) {
      if (n == 0) counts_.erase(address);
      return false;
    }
    ++n;
    return true;
  }
  void Remove(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = counts_.find(address);
    if (found != counts_.end() && --found->second <= 0) counts_.erase(found);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
  int limit_;
};

std::string StatusReason(int status) {
  return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

}  // namespace

std::string LogSafe(std::string_view text, bool allowSpace) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x21 && !(allowSpace && c == ' ')) || c > 0x7E || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
    if (out.size() >= 512) {
      out += "...";
      break;
    }
  }
  return out;
}

struct HttpServer::Impl {
  HttpServerOptions Options;
  RequestHandler Handler;
  LineLog Log;
  // Declared before the io_context: connections still queued in it when it goes refer to these.
  AddressCounter Counter;
  ssl::context Tls{ssl::context::tls_server};
  std::function<void(int)> OnSignal;
  net::io_context Ioc;
  tcp::acceptor Acceptor{Ioc};
  net::signal_set Signals{Ioc};

  Impl(const HttpServerOptions& o, RequestHandler h, LineLog l)
      : Options(o), Handler(std::move(h)), Log(std::move(l)), Counter(o.MaxConnectionsPerAddress) {}
  ~Impl() { Ioc.stop(); }

  void Accept();
  void WaitSignal();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket, std::string address)
      : server_(server), stream_(std::move(socket), server.Tls), address_(std::move(address)),
        buffer_(server.Options.Limits.HeaderBytes + server.Options.Limits.BodyBytes + 1024) {}
  ~Session() { server_.Counter.Remove(address_); }

  void Start() {
    beast::get_lowest_layer(stream_).expires_after(server_.Options.RequestTimeout);
    stream_.async_handshake(ssl::stream_base::server, beast::bind_front_handler(&Session::OnHandshake, shared_from_this()));
  }

 private:
  void OnHandshake(beast::error_code error) {
    if (error) return;  // not TLS, too slow, or gone: nothing to answer
    Read();
  }

  void Read() {
    parser_.emplace();
    BeastRequest::ApplyLimits(*parser_, server_.Options.Limits);
    // One deadline for the whole request, from the moment we wait for it: a slow sender cannot
    // keep the connection by trickling bytes.
    beast::get_lowest_layer(stream_).expires_after(server_.Options.RequestTimeout);
    http::async_read_header(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
  }

  void OnHeader(beast::error_code error, std::size_t headerBytes) {
    if (!error && BeastRequest::HeaderTooLarge(headerBytes, server_.Options.Limits)) error = http::error::header_limit;
    if (error || parser_->is_done()) return OnRead(error, headerBytes);
    // The body under the same deadline as the header.
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code error, std::size_t) {
    if (error == http::error::end_of_stream || error == beast::error::timeout || error == net::error::eof || error == ssl::error::stream_truncated ||
        error == net::error::connection_reset || error == net::error::operation_aborted)
      return Close();
    started_ = Clock::now();
    if (error) {
      // Only parser errors get an answer; a failed socket does not.
      if (error.category() != http::make_error_code(http::error::bad_target).category()) return Close();
      const ParseStatus status = BeastRequest::StatusOf(error);
      Request partial;
      if (parser_->is_header_done()) {
        partial.Method = std::string(parser_->get().method_string());
        partial.Target = std::string(parser_->get().target());
      }
      const int code = ParseFailureStatus(status);
      Response refusal;
      refusal.Status = code;
      refusal.ContentType = "text/plain; charset=utf-8";
      refusal.Body = std::make_shared<const std::string>(StatusReason(code) + "\n");
      refusal.Note = error.message();
      return Send(partial, std::move(refusal), /*keepAlive=*/false);
    }
    const auto& message = parser_->get();
    Request request = BeastRequest::ToRequest(message);
    Response response = server_.Handler(request);
    Send(request, std::move(response), message.keep_alive());
  }

  void Send(const Request& request, Response response, bool keepAlive) {
    method_ = request.Method.empty() ? "-" : request.Method;
    path_ = request.Target.empty() ? "-" : std::string(TargetPath(request.Target));
    version_ = request.SettingsVersion.empty() ? "-" : request.SettingsVersion;
    status_ = response.Status;
    note_ = std::move(response.Note);
    keepAlive_ = keepAlive;
    body_ = response.Body;

    const bool head = request.Method == "HEAD";
    auto fill = [&](auto& message) {
      message.version(11);
      message.result(static_cast<unsigned>(response.Status));
      if (!response.ContentType.empty()) message.set(http::field::content_type, response.ContentType);
      for (const auto& [name, value] : response.Headers) message.set(name, value);
      message.keep_alive(keepAlive);
      message.content_length(body_->size());
    };
    // The answer may be a bundle of megabytes going to a phone: it gets the request deadline plus
    // one second per 16 KiB, so only a client reading slower than that is cut off.
    const std::size_t sending = head ? 0 : body_->size();
    beast::get_lowest_layer(stream_).expires_after(server_.Options.RequestTimeout + std::chrono::seconds(sending / 16384));
    if (head) {
      // HEAD: the headers a GET would send, Content-Length included, and no body.
      auto message = std::make_shared<http::response<http::empty_body>>();
      fill(*message);
      auto sr = std::make_shared<http::response_serializer<http::empty_body>>(*message);
      sr->split(false);
      headSerializer_ = sr;
      headMessage_ = message;
      http::async_write_header(stream_, *sr, beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
    } else {
      auto message = std::make_shared<http::response<http::span_body<const char>>>();
      fill(*message);
      message->body() = http::span_body<const char>::value_type(body_->data(), body_->size());
      message_ = message;
      http::async_write(stream_, *message, beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
    }
  }

  void OnWrite(beast::error_code error, std::size_t) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    std::string line = LogSafe(method_) + " " + LogSafe(path_) + " " + std::to_string(status_) + " " + std::to_string(micros) +
                       "us SettingsVersion=" + LogSafe(version_.substr(0, 32));
    if (!note_.empty()) line += " (" + LogSafe(note_, true) + ")";
    if (error) line += " [not sent: " + error.message() + "]";
    if (server_.Log) server_.Log(line);
    message_.reset();
    headMessage_.reset();
    headSerializer_.reset();
    body_.reset();
    if (error || !keepAlive_) return Close();
    Read();
  }

  void Close() {
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) { beast::get_lowest_layer(self->stream_).close(); });
  }

  HttpServer::Impl& server_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<BeastRequest::Parser> parser_;
  std::shared_ptr<const std::string> body_;
  std::shared_ptr<void> message_, headMessage_, headSerializer_;
  Clock::time_point started_;
  std::string method_, path_, version_, note_;
  int status_ = 0;
  bool keepAlive_ = false;
};

}  // namespace

void HttpServer::Impl::Accept() {
  Acceptor.async_accept(net::make_strand(Ioc), [this](beast::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted) return;
    if (!error) {
      beast::error_code ignored;
      const auto remote = socket.remote_endpoint(ignored);
      const std::string address = ignored ? std::string() : remote.address().to_string();
      if (Counter.TryAdd(address)) {
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(*this, std::move(socket), address)->Start();
      } else {
        socket.close(ignored);
      }
    }
    Accept();
  });
}

void HttpServer::Impl::WaitSignal() {
  Signals.async_wait([this](beast::error_code error, int number) {
    if (error) return;
    if (OnSignal) OnSignal(number);
    WaitSignal();
  });
}

HttpServer::HttpServer(const HttpServerOptions& options, RequestHandler handler, LineLog log)
    : impl_(std::make_unique<Impl>(options, std::move(handler), std::move(log))) {
  Impl& s = *impl_;
  s.Tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                    ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  SSL_CTX_set_min_proto_version(s.Tls.native_handle(), TLS1_2_VERSION);
  beast::error_code error;
  s.Tls.use_certificate_chain_file(options.CertFile, error);
  if (error) throw HttpServerError("--cert " + options.CertFile + ": " + error.message());
  s.Tls.use_private_key_file(options.KeyFile, ssl::context::pem, error);
  if (error) throw HttpServerError("--key " + options.KeyFile + ": " + error.message());
  if (SSL_CTX_check_private_key(s.Tls.native_handle()) != 1) throw HttpServerError("--key " + options.KeyFile + ": does not match the certificate");

  const auto address = net::ip::make_address(options.Address, error);
  if (error) throw HttpServerError("--listen " + options.Address + ": not an IP address");
  const tcp::endpoint endpoint(address, options.Port);
  s.Acceptor.open(endpoint.protocol(), error);
  if (!error) s.Acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) s.Acceptor.bind(endpoint, error);
  if (!error) s.Acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) throw HttpServerError("--listen " + options.Address + ":" + std::to_string(options.Port) + ": " + error.message());
}

HttpServer::~HttpServer() = default;

uint16_t HttpServer::Port() const { return impl_->Acceptor.local_endpoint().port(); }

void HttpServer::OnSignals(std::function<void(int)> onSignal) {
  impl_->OnSignal = std::move(onSignal);
  impl_->Signals.add(SIGHUP);
  impl_->Signals.add(SIGINT);
  impl_->Signals.add(SIGTERM);
  impl_->WaitSignal();
}

void HttpServer::Run() {
  impl_->Accept();
  const int threads = impl_->Options.Threads > 0 ? impl_->Options.Threads : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([this] { impl_->Ioc.run(); });
  impl_->Ioc.run();
  for (auto& t : pool) t.join();
}

void HttpServer::Stop() {
  net::post(impl_->Ioc, [this] {
    beast::error_code ignored;
    impl_->Acceptor.close(ignored);
    impl_->Signals.cancel(ignored);
    impl_->Ioc.stop();
  });
}

}  // namespace Brannoc::Server
