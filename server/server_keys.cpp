/*
 * Turns one 32-byte master secret on disk into the server's working keys. Loading reads the file,
 * or creates it first and then reads it back, so both cases pass through the same length check
 * before FromMaster derives the two keys from the master.
 */
#include "server/server_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace Brannoc::Server {
namespace {

// HMAC-SHA256 with the master as key and the purpose text as message, so each purpose yields its
// own key. Changing a purpose string changes the key, and whatever was signed or hashed with the
// old one no longer matches.
Key Derive(const Key& master, std::string_view purpose) {
  Key out{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), master.data(), static_cast<int>(master.size()), reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size(),
            out.data(), &length) ||
      length != out.size())
    throw KeyFileError("cannot derive the server keys");
  return out;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

void SecureRandom(uint8_t* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) throw std::runtime_error("the secure random source failed");
}

ServerKeys ServerKeys::FromMaster(const Key& master) {
  return {.TokenKey = Derive(master, "brannoc-server token signing key v1"), .AccountKey = Derive(master, "brannoc-server account secret key v1")};
}

ServerKeys ServerKeys::LoadOrCreate(const std::filesystem::path& file, bool* created) {
  Key master{};
  const std::string name = file.string();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL: when two servers start at once, one makes the file and the other reads it.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      SecureRandom(master.data(), master.size());
      const bool ok = ::write(fd, master.data(), master.size()) == static_cast<ssize_t>(master.size()) && ::fsync(fd) == 0;
      // errno is turned into text before close and unlink, which may overwrite it.
      const std::string error = ok ? std::string() : ErrnoText();
      ::close(fd);
      OPENSSL_cleanse(master.data(), master.size());
      // A partly written file would fail the 32-byte check at every later start, so it is removed.
      if (!ok) {
        ::unlink(file.c_str());
        throw KeyFileError(name + ": cannot write the new key: " + error);
      }
      if (created) *created = true;
      // The nullptr keeps the inner call from resetting created to false.
      return LoadOrCreate(file, nullptr);
    }
    if (errno != EEXIST) throw KeyFileError(name + ": cannot create: " + ErrnoText());
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) throw KeyFileError(name + ": cannot read: " + ErrnoText());
  if (created) *created = false;
  // One byte larger than a key, so that a longer file shows up as got == 33 instead of passing as
  // 32.
  uint8_t buffer[sizeof master + 1];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string error = ErrnoText();
      ::close(fd);
      throw KeyFileError(name + ": cannot read: " + error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != master.size()) {
    OPENSSL_cleanse(buffer, sizeof buffer);
    throw KeyFileError(name + ": a key file holds exactly 32 bytes; this one holds " + (got > master.size() ? "more" : std::to_string(got)));
  }
  std::memcpy(master.data(), buffer, master.size());
  OPENSSL_cleanse(buffer, sizeof buffer);
  ServerKeys keys = FromMaster(master);
  OPENSSL_cleanse(master.data(), master.size());
  return keys;
}

}  // namespace Brannoc::Server
