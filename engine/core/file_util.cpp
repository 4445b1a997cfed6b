#include "engine/core/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

fs::path FolderOf(const std::string& path) {
  fs::path target(path);
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The name mkstemp gives a temporary file of `name`: "." + name + "." + six letters or digits.
bool IsTemporaryName(std::string_view candidate, std::string_view name) {
  if (candidate.size() != name.size() + 8 || candidate[0] != '.' || candidate.substr(1, name.size()) != name ||
      candidate[name.size() + 1] != '.')
    return false;
  for (char c : candidate.substr(name.size() + 2))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void SyncFolder(const fs::path& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, FileAccess access) : path_(std::move(path)), access_(access) {
  fs::path target(path_);
  std::string tmpl = (FolderOf(path_) / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file 0600 with O_EXCL, so it is private from its first byte on. A clean-up
  // in another process may remove it between its creation and our lock (it looks stale then):
  // after locking, the name must still lead to our file, or we make another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = tmpl;
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      Fail("cannot create a temporary file for", path_);
      return;
    }
    struct stat by_fd {}, by_name {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &by_fd) == 0 && ::lstat(name.c_str(), &by_name) == 0 &&
        SameFile(by_fd, by_name)) {
      fd_ = fd;
      temporary_ = std::move(name);
      return;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  Fail("cannot keep a temporary file for", path_);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

std::string AtomicFileWriter::Fail(const char* what, const std::string& path) {
  if (error_.empty()) error_ = ErrnoText(what, path);
  return error_;
}

bool AtomicFileWriter::Write(std::string_view data) {
  if (fd_ < 0 || !error_.empty()) return false;
  synced_ = false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      Fail("cannot write", temporary_);
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

bool AtomicFileWriter::Sync() {
  if (fd_ < 0 || !error_.empty()) return false;
  if (synced_) return true;
  if (::fsync(fd_) != 0) {
    Fail("cannot sync", temporary_);
    return false;
  }
  // fchmod ignores the umask, so the final mode is the same on every machine.
  if (access_ == FileAccess::EVERYONE && ::fchmod(fd_, 0644) != 0) {
    Fail("cannot set the mode of", temporary_);
    return false;
  }
  synced_ = true;
  return true;
}

std::string AtomicFileWriter::Commit() {
  if (fd_ < 0) return error_.empty() ? "nothing to commit for " + path_ : error_;
  if (!Sync()) {
    Discard();
    return error_;
  }
  // The lock is held until the file has its final name, so no clean-up takes it for stale.
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    Fail("cannot replace", path_);
    Discard();
    return error_;
  }
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
  SyncFolder(FolderOf(path_));
  return {};
}

void AtomicFileWriter::Discard() {
  if (fd_ < 0) return;
  ::unlink(temporary_.c_str());
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
}

std::string WriteFileAtomic(const std::string& path, std::string_view data, FileAccess access) {
  AtomicFileWriter out(path, access);
  if (!out.Write(data)) return out.Error();
  return out.Commit();
}

int RemoveStaleTemporaryFiles(const std::string& path) {
  fs::path dir = FolderOf(path);
  std::string name = fs::path(path).filename().string();
  if (name.empty()) return 0;
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    if (!IsTemporaryName(e->d_name, name)) continue;
    // Only regular files, never through a link; a file some save holds locked is still being written.
    int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat by_fd {}, by_name {};
    if (::fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, e->d_name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(by_fd, by_name) &&
        ::unlinkat(dfd, e->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(d);
  return removed;
}

std::optional<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Read into a string of the file's size: a large file (a bundle) is held once, not twice.
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    size_t room = out.capacity() - out.size();
    if (room > 0) {
      // Straight into the string's own room.
      size_t at = out.size();
      out.resize(out.capacity());
      ssize_t n = ::read(fd, out.data() + at, room);
      if (n < 0 && errno == EINTR) {
        out.resize(at);
        continue;
      }
      out.resize(at + size_t(n < 0 ? 0 : n));
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      continue;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, size_t(n));
  }
  ::close(fd);
  return out;
}

bool MakeDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

}  // namespace engine
