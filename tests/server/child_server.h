// The real brannoc-server program as a child process: its standard output and error are read
// line by line in the background, so a test can wait for the lines it expects.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Brannoc::Server::Testing {

class ChildServer {
 public:
  ChildServer(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fd_ = out[0];
    reader_ = std::thread([this] {
      std::string pending;
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
          std::lock_guard lock(mutex_);
          lines_.push_back(pending.substr(0, end));
          pending.erase(0, end + 1);
          changed_.notify_all();
        }
      }
      std::lock_guard lock(mutex_);
      if (!pending.empty()) lines_.push_back(pending);
      closed_ = true;
      changed_.notify_all();
    });
  }
  ~ChildServer() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (reader_.joinable()) reader_.join();
    ::close(fd_);
  }

  pid_t Pid() const { return pid_; }
  void Signal(int number) { ::kill(pid_, number); }
  // The exit status, or 128 + the signal's number.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The first line (from index from on) for which match is true; empty after 60 s or at the end
  // of the output without one.
  std::string WaitForLine(const std::function<bool(const std::string&)>& match, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::string found;
    changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (std::size_t i = from; i < lines_.size(); ++i)
        if (match(lines_[i])) {
          found = lines_[i];
          return true;
        }
      return closed_;
    });
    return found;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The port from "brannoc-server: listening on 127.0.0.1:PORT"; 0 when it did not start.
  int WaitForPort() {
    const std::string line = WaitForLine([](const std::string& l) { return l.starts_with("brannoc-server: listening on 127.0.0.1:"); });
    return line.empty() ? 0 : std::stoi(line.substr(line.rfind(':') + 1));
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool waited_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool closed_ = false;
};

}  // namespace Brannoc::Server::Testing
