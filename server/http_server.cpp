#include "server/http_server.h"

#include <csignal>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

#include "server/beast_request.h"
#include "server/log_buffer.h"

namespace Brannoc::Server {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// How long a thread's request lines may wait in its buffer before they are written.
constexpr auto kLogFlushInterval = std::chrono::milliseconds(100);

// Open connections per remote address, over all threads. Taken once when a connection is
// accepted and once when it ends, never per request.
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
  std::unordered_map<std::string, int> counts_;
  int limit_;
};

std::string StatusReason(int status) {
  return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

class Session;

// One serving thread: its io_context, the connections living on it and its request lines.
struct Worker {
  // Declared before the io_context: connections still queued in it when it goes unlink themselves.
  std::list<Session*> Sessions;
  LogBuffer Log;
  bool Stopping = false;
  bool FlushPending = false;
  net::io_context Ioc{1};
  net::steady_timer FlushTimer{Ioc};
  // Keeps run() going while the worker has no connection; Stop lets it go.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> KeepRunning;
};

}  // namespace

void AppendLogSafe(std::string& out, std::string_view text, bool allow_space) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t start = out.size();
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x21 && !(allow_space && c == ' ')) || c > 0x7E || c == '\\') {
      const char escaped[] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, sizeof escaped);
    } else {
      out += ch;
    }
    if (out.size() - start >= 512) {
      out += "...";
      break;
    }
  }
}

std::string LogSafe(std::string_view text, bool allow_space) {
  std::string out;
  AppendLogSafe(out, text, allow_space);
  return out;
}

struct HttpServer::Impl {
  HttpServerOptions Options;
  RequestHandler Handler;
  LogOutput& Log;
  // Declared before the workers: connections still queued in them when they go refer to these.
  AddressCounter Counter;
  ssl::context Tls{ssl::context::tls_server};
  std::function<void(int)> OnSignal;
  std::vector<std::unique_ptr<Worker>> Workers;
  std::size_t NextWorker = 0;
  // On the first worker's io_context.
  std::optional<tcp::acceptor> Acceptor;
  std::optional<net::signal_set> Signals;

  Impl(const HttpServerOptions& o, RequestHandler h, LogOutput& l)
      : Options(o), Handler(std::move(h)), Log(l), Counter(o.MaxConnectionsPerAddress) {
    const int threads = Options.Threads > 0 ? Options.Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) Workers.push_back(std::make_unique<Worker>());
    Acceptor.emplace(Workers[0]->Ioc);
    Signals.emplace(Workers[0]->Ioc);
  }
  ~Impl() {
    // The first io_context goes first: a pending accept there holds a socket of another worker's.
    // Handlers still queued hold connections; those go with their io_context.
    Signals.reset();
    Acceptor.reset();
    for (auto& worker : Workers) worker.reset();
  }

  void Accept();
  void WaitSignal();
  // After a line was added to worker's buffer: writes it out now when the buffer is full, else
  // within kLogFlushInterval.
  void LineAdded(Worker& worker);
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, Worker& worker, tcp::socket socket, std::string address)
      : server_(server), worker_(worker), stream_(std::move(socket), server.Tls), address_(std::move(address)),
        buffer_(server.Options.Limits.HeaderBytes + server.Options.Limits.BodyBytes + 1024) {}
  ~Session() {
    if (listed_) worker_.Sessions.erase(self_);
    server_.Counter.Remove(address_);
  }

  // On the worker's thread.
  void Start() {
    if (worker_.Stopping) return;  // accepted just before the stop: closed with the socket here
    self_ = worker_.Sessions.insert(worker_.Sessions.end(), this);
    listed_ = true;
    beast::get_lowest_layer(stream_).expires_after(server_.Options.RequestTimeout);
    stream_.async_handshake(ssl::stream_base::server, beast::bind_front_handler(&Session::OnHandshake, shared_from_this()));
  }

  // Ends the connection at once, without the TLS goodbye: every pending operation completes
  // with an error and the session goes.
  void CloseNow() { beast::get_lowest_layer(stream_).close(); }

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

  void OnHeader(beast::error_code error, std::size_t header_bytes) {
    if (!error && BeastRequest::HeaderTooLarge(header_bytes, server_.Options.Limits)) error = http::error::header_limit;
    if (error || parser_->is_done()) return OnRead(error, header_bytes);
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
      return Send(partial, std::move(refusal), /*keep_alive=*/false);
    }
    const auto& message = parser_->get();
    Request request = BeastRequest::ToRequest(message);
    Response response = server_.Handler(request);
    Send(request, std::move(response), message.keep_alive());
  }

  void Send(const Request& request, Response response, bool keep_alive) {
    method_.assign(request.Method.empty() ? "-" : request.Method);
    if (request.Target.empty())
      path_.assign("-");
    else
      path_.assign(TargetPath(request.Target));
    version_.assign(request.SettingsVersion.empty() ? "-" : request.SettingsVersion);
    status_ = response.Status;
    note_ = std::move(response.Note);
    keep_alive_ = keep_alive;
    body_ = std::move(response.Body);

    const bool head = request.Method == "HEAD";
    auto fill = [&](auto& message) {
      message.version(11);
      message.result(static_cast<unsigned>(response.Status));
      if (!response.ContentType.empty()) message.set(http::field::content_type, response.ContentType);
      for (const auto& [name, value] : response.Headers) message.set(name, value);
      message.keep_alive(keep_alive);
      message.content_length(body_->size());
    };
    // The answer may be a bundle of megabytes going to a phone: it gets the request deadline plus
    // one second per 16 KiB, so only a client reading slower than that is cut off.
    const std::size_t sending = head ? 0 : body_->size();
    beast::get_lowest_layer(stream_).expires_after(server_.Options.RequestTimeout + std::chrono::seconds(sending / 16384));
    if (head) {
      // HEAD: the headers a GET would send, Content-Length included, and no body.
      head_message_.emplace();
      fill(*head_message_);
      head_serializer_.emplace(*head_message_);
      head_serializer_->split(false);
      http::async_write_header(stream_, *head_serializer_, beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
    } else {
      message_.emplace();
      fill(*message_);
      // The body is the shared bytes themselves: nothing is copied.
      message_->body() = http::span_body<const char>::value_type(body_->data(), body_->size());
      http::async_write(stream_, *message_, beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
    }
  }

  void OnWrite(beast::error_code error, std::size_t) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    worker_.Log.Add(std::chrono::system_clock::now(), [&](std::string& line) {
      AppendLogSafe(line, method_);
      line += ' ';
      AppendLogSafe(line, path_);
      line += ' ';
      line += std::to_string(status_);
      line += ' ';
      line += std::to_string(micros);
      line += "us SettingsVersion=";
      AppendLogSafe(line, std::string_view(version_).substr(0, 32));
      if (!note_.empty()) {
        line += " (";
        AppendLogSafe(line, note_, true);
        line += ')';
      }
      if (error) {
        line += " [not sent: ";
        line += error.message();
        line += ']';
      }
    });
    server_.LineAdded(worker_);
    message_.reset();
    head_serializer_.reset();
    head_message_.reset();
    body_.reset();
    if (worker_.Stopping) return CloseNow();
    if (error || !keep_alive_) return Close();
    Read();
  }

  void Close() {
    if (worker_.Stopping) return CloseNow();
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) { beast::get_lowest_layer(self->stream_).close(); });
  }

  HttpServer::Impl& server_;
  Worker& worker_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string address_;
  std::list<Session*>::iterator self_;
  bool listed_ = false;
  beast::flat_buffer buffer_;
  std::optional<BeastRequest::Parser> parser_;
  std::shared_ptr<const std::string> body_;
  std::optional<http::response<http::span_body<const char>>> message_;
  std::optional<http::response<http::empty_body>> head_message_;
  std::optional<http::response_serializer<http::empty_body>> head_serializer_;
  Clock::time_point started_;
  std::string method_, path_, version_, note_;
  int status_ = 0;
  bool keep_alive_ = false;
};

}  // namespace

void HttpServer::Impl::Accept() {
  // The new connection's socket belongs to the next worker's io_context; the connection runs there.
  Worker& worker = *Workers[NextWorker];
  NextWorker = (NextWorker + 1) % Workers.size();
  Acceptor->async_accept(worker.Ioc, [this, &worker](beast::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !Acceptor->is_open()) return;
    if (!error) {
      beast::error_code ignored;
      const auto remote = socket.remote_endpoint(ignored);
      const std::string address = ignored ? std::string() : remote.address().to_string();
      if (Counter.TryAdd(address)) {
        socket.set_option(tcp::no_delay(true), ignored);
        net::post(worker.Ioc, [session = std::make_shared<Session>(*this, worker, std::move(socket), address)] { session->Start(); });
      } else {
        socket.close(ignored);
      }
    }
    Accept();
  });
}

void HttpServer::Impl::WaitSignal() {
  Signals->async_wait([this](beast::error_code error, int number) {
    if (error) return;
    if (OnSignal) OnSignal(number);
    WaitSignal();
  });
}

void HttpServer::Impl::LineAdded(Worker& worker) {
  if (worker.Log.Full() || worker.Stopping) return worker.Log.FlushTo(Log);
  if (worker.FlushPending) return;
  worker.FlushPending = true;
  worker.FlushTimer.expires_after(kLogFlushInterval);
  // Cancelled by Stop: the lines are written then too.
  worker.FlushTimer.async_wait([this, &worker](beast::error_code) {
    worker.FlushPending = false;
    worker.Log.FlushTo(Log);
  });
}

HttpServer::HttpServer(const HttpServerOptions& options, RequestHandler handler, LogOutput& log)
    : impl_(std::make_unique<Impl>(options, std::move(handler), log)) {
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
  s.Acceptor->open(endpoint.protocol(), error);
  if (!error) s.Acceptor->set_option(net::socket_base::reuse_address(true), error);
  if (!error) s.Acceptor->bind(endpoint, error);
  if (!error) s.Acceptor->listen(net::socket_base::max_listen_connections, error);
  if (error) throw HttpServerError("--listen " + options.Address + ":" + std::to_string(options.Port) + ": " + error.message());
}

HttpServer::~HttpServer() = default;

uint16_t HttpServer::Port() const { return impl_->Acceptor->local_endpoint().port(); }

void HttpServer::OnSignals(std::function<void(int)> on_signal) {
  impl_->OnSignal = std::move(on_signal);
  impl_->Signals->add(SIGHUP);
  impl_->Signals->add(SIGINT);
  impl_->Signals->add(SIGTERM);
  impl_->WaitSignal();
}

void HttpServer::Run() {
  Impl& s = *impl_;
  for (auto& worker : s.Workers) worker->KeepRunning.emplace(worker->Ioc.get_executor());
  s.Accept();
  // Each io_context runs until it has nothing left to do: after Stop, once its connections are closed.
  auto serve = [&s](Worker& worker) {
    worker.Ioc.run();
    worker.Log.FlushTo(s.Log);
  };
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < s.Workers.size(); ++i) pool.emplace_back(serve, std::ref(*s.Workers[i]));
  serve(*s.Workers[0]);
  for (auto& t : pool) t.join();
}

void HttpServer::Stop() {
  Impl& s = *impl_;
  net::post(s.Workers[0]->Ioc, [&s] {
    beast::error_code ignored;
    s.Acceptor->close(ignored);
    s.Signals->cancel(ignored);
  });
  for (auto& w : s.Workers)
    net::post(w->Ioc, [&worker = *w] {
      worker.Stopping = true;
      worker.KeepRunning.reset();
      worker.FlushTimer.cancel();
      for (Session* session : worker.Sessions) session->CloseNow();
    });
}

}  // namespace Brannoc::Server
