/*
 * Reads whole files and replaces files in one step through POSIX calls. SaveBytesToFile and
 * LoadBytesFromFile check the name, add the extension and pass the work to WriteFileAtomically and
 * ReadFile. FileDescriptor closes what was opened on every way out, and ThrowErrno turns errno
 * into an exception.
 */
#include "game/content/data/save_load_file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace Brannoc {
namespace {

// Reads errno, so call it straight after the failing call, before anything else can change it.
[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Gives up ownership: the caller closes the descriptor and sees the result, and the destructor
  // then does nothing.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Refuses names that would point outside the folder, and a NUL, at which the C calls would end the
// path.
void CheckName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    throw std::invalid_argument("not a plain settings file name: \"" + std::string(name) + "\"");
}

void WriteAll(int fd, const uint8_t* data, std::size_t size, const std::filesystem::path& path) {
  while (size > 0) {
    // write may take fewer bytes than asked: of 100 it may take 60, and the next round offers the
    // other 40. EINTR means nothing was written, so the same call is repeated.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("cannot write", path);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void SaveLoadFileUtils::WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> data) {
  // A bare file name has no parent path; "." stands in, as the folder has to be created and opened
  // by name. The temporary goes there too, because rename cannot cross file systems.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(folder);

  // A name no other writer uses: our process id and a counter.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder / ("." + file.filename().string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++));
    // O_EXCL refuses a name that already exists, such as one left by an earlier process with the
    // same id. The loop then tries the next counter value and gives up at the 102nd collision.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) ThrowErrno("cannot create", temporary);
  }
  FileDescriptor out(fd);
  // The data is flushed before the rename, or a crash could leave the final name on incomplete
  // content. Any failure up to the rename removes the temporary and leaves the old file as it was.
  try {
    WriteAll(out.Get(), data.data(), data.size(), temporary);
    if (::fsync(out.Get()) != 0) ThrowErrno("cannot flush", temporary);
    if (::close(out.Release()) != 0) ThrowErrno("cannot close", temporary);
    if (::rename(temporary.c_str(), file.c_str()) != 0) ThrowErrno("cannot replace", file);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename lives in the folder: flush it too, or a crash could bring the old file back.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) ThrowErrno("cannot open folder", folder);
  // EINVAL is accepted because some file systems cannot flush a folder. The new file is already in
  // place here, so an exception from this point does not mean the old content remains.
  if (::fsync(dir.Get()) != 0 && errno != EINVAL) ThrowErrno("cannot flush folder", folder);
}

void SaveLoadFileUtils::WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
  WriteFileAtomically(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<uint8_t>> SaveLoadFileUtils::ReadFile(const std::filesystem::path& file) {
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno("cannot open", file);
  }
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) ThrowErrno("cannot read", file);
  if (S_ISDIR(info.st_mode)) {
    // Opening a directory for reading succeeds, so no call has set errno; it is set by hand for
    // ThrowErrno to report.
    errno = EISDIR;
    ThrowErrno("cannot read", file);
  }
  std::vector<uint8_t> bytes;
  // The size is only a hint for the reservation. The loop reads until read returns 0, so a file
  // that grows meanwhile is still read to its end.
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("cannot read", file);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

void SaveLoadFileUtils::SaveBytesToFile(std::string_view Name, const std::filesystem::path& Path, std::span<const uint8_t> Data) {
  CheckName(Name);
  WriteFileAtomically(Path / (std::string(Name) + ".bytes"), Data);
}

std::optional<std::vector<uint8_t>> SaveLoadFileUtils::LoadBytesFromFile(std::string_view Name, const std::filesystem::path& Path) {
  CheckName(Name);
  return ReadFile(Path / (std::string(Name) + ".bytes"));
}

}  // namespace Brannoc
