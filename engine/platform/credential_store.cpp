/*
 * Keeps named secrets in one file sealed with libsodium's secretbox, under a random key held in a
 * second file. Each operation of the file store makes sure the key is loaded, opens the sealed
 * file into a map, and for a change seals the whole map anew and replaces the file. The key must
 * come first, because ReadSecrets and WriteSecrets use key_ unchecked. A damaged key or sealed
 * file is renamed aside and the store starts afresh. A store held in memory offers the same
 * operations, and the Credentials functions pass calls to whichever store the running app holds.
 */
#include "engine/platform/credential_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacBytes = crypto_secretbox_MACBYTES;
// Eight bytes without a terminating zero, so sizeof gives the length to compare and copy. The
// sealed file is this mark, the nonce, then the authentication tag and the encrypted map.
constexpr char kMagic[8] = {'B', 'R', 'N', 'S', 'E', 'A', 'L', '1'};

bool SodiumReady() {
  // sodium_init returns 0 the first time, 1 when already started and -1 on failure. The static
  // keeps the first result for the whole process.
  static const bool ready = sodium_init() >= 0;
  if (!ready) Log::Error("Credentials unavailable: libsodium could not start");
  return ready;
}

// Plain form of the map: for each entry, a 4-byte length and the name, a 4-byte length and the secret.
void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Needs at <= in.size(), or the subtraction would wrap. On failure the position does not move.
bool GetU32(std::string_view in, size_t& at, uint32_t& v) {
  if (in.size() - at < 4) return false;
  v = 0;
  // The step through unsigned char keeps bytes from 0x80 up from being sign-extended into the
  // higher bits.
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 4;
  return true;
}

void Wipe(std::string& s) {
  // sodium_memzero is not optimised away as a plain memset before a clear could be. It must come
  // before clear(), while size() still tells how much to wipe.
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

// One read may deliver less than asked, so it goes on until n bytes are in. End of file before
// that is a failure.
bool ReadAll(int fd, unsigned char* out, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, out, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    out += r;
    n -= size_t(r);
  }
  return true;
}

// Syncing the folder makes the new directory entry itself last through a crash; syncing the file
// covers only its contents.
void SyncFolder(const std::string& folder) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::string folder) : folder_(std::move(folder)) {}

FileCredentialStore::~FileCredentialStore() {
  // sodium_free wipes the key before giving the memory back.
  if (key_) sodium_free(key_);
}

void FileCredentialStore::RemoveStaleTemporaries() {
  if (cleaned_) return;
  cleaned_ = true;
  // Saves killed half-way leave sealed copies (and new keys) under temporary names.
  RemoveStaleTemporaryFiles(KeyPath());
  RemoveStaleTemporaryFiles(SealedPath());
}

// Loads the key file, or creates it when there is none. The buffer passes to key_ only on success;
// every other way out of the loop reaches sodium_free at the end.
bool FileCredentialStore::EnsureKey() {
  RemoveStaleTemporaries();
  if (key_) return true;
  if (!SodiumReady()) return false;
  // libsodium puts this memory between guard pages and tries to keep it from being swapped out.
  unsigned char* key = static_cast<unsigned char*>(sodium_malloc(kKeyBytes));
  if (!key) return false;
  const std::string path = KeyPath();
  // Another round is needed after a damaged key was put aside, or after another process created
  // the key first.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // With O_NOFOLLOW a symbolic link in place of the key fails with ELOOP and ends in the error
    // branch below, not in a new key.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kKeyBytes) &&
                ReadAll(fd, key, kKeyBytes);
      // 077 masks the rights of group and others: a mode of 0644 leaves 044, so the file is set to
      // 0600.
      if (ok && (st.st_mode & 077) != 0) {
        Log::Warning("Credentials key " + path + " could be read by others; limiting it to its owner");
        ::fchmod(fd, 0600);
      }
      ::close(fd);
      if (ok) {
        key_ = key;
        return true;
      }
      // A key of the wrong size cannot have sealed anything: put it aside and make a new one.
      std::string aside = path + ".corrupt";
      Log::Error("Credentials key " + path + " is damaged; kept as " + aside + " and replaced");
      // With the name free again, the next round finds no key and creates one. Secrets sealed
      // under the old key then fail to open, and ReadSecrets puts their file aside.
      std::rename(path.c_str(), aside.c_str());
      continue;
    }
    // Only a missing file may lead to a new key. After a permission error, say, the existing key
    // may still be the one that opens the sealed file.
    if (errno != ENOENT) {
      Log::Error("Credentials key " + path + " cannot be opened: " + std::strerror(errno));
      break;
    }
    // A new key: written whole to a private temporary file and then linked into place, so the key
    // file is never seen half-written, and a key made at the same moment by another process wins
    // over ours instead of being replaced (link fails when the name exists).
    if (!MakeDirectories(folder_)) {
      Log::Error("Credentials key " + path + " cannot be created: cannot create the folder " + folder_);
      break;
    }
    randombytes_buf(key, kKeyBytes);
    AtomicFileWriter out(path, FileAccess::OWNER_ONLY);
    // Synced before the link, so the final name does not appear ahead of the contents on disk.
    bool written = out.Write(std::string_view(reinterpret_cast<const char*>(key), kKeyBytes)) && out.Sync();
    if (!written) {
      Log::Error("Credentials key " + path + " cannot be created: " + out.Error());
      break;
    }
    int linked = ::link(out.TemporaryPath().c_str(), path.c_str());
    // Saved at once, because Discard may change errno.
    int link_errno = errno;
    out.Discard();
    if (linked == 0) {
      SyncFolder(folder_);
      key_ = key;
      return true;
    }
    if (link_errno != EEXIST) {
      Log::Error("Credentials key " + path + " cannot be written: " + std::strerror(link_errno));
      break;
    }
    // Another process made the key first: read theirs.
  }
  sodium_free(key);
  return false;
}

// True with an empty map when there is no file or when its contents do not open; false only when
// an existing file cannot be read, so that callers stop before overwriting it.
bool FileCredentialStore::ReadSecrets(std::map<std::string, std::string, std::less<>>& out) {
  out.clear();
  const std::string path = SealedPath();
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  std::optional<std::string> sealed = ReadFile(path);
  if (!sealed) {
    Log::Error("Credentials " + path + " cannot be read");
    return false;
  }
  std::string plain;
  // The smallest valid file is 8 + 24 + 16 = 48 bytes. The size check also keeps the subtractions
  // below from wrapping.
  bool ok = sealed->size() >= sizeof kMagic + kNonceBytes + kMacBytes &&
            std::memcmp(sealed->data(), kMagic, sizeof kMagic) == 0;
  if (ok) {
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data() + sizeof kMagic);
    const auto* box = nonce + kNonceBytes;
    size_t box_len = sealed->size() - sizeof kMagic - kNonceBytes;
    plain.resize(box_len - kMacBytes);
    // Checks the tag before decrypting, so a wrong key or a changed byte gives an error and no
    // garbage.
    ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, box_len, nonce, key_) == 0;
  }
  size_t at = 0;
  while (ok && at < plain.size()) {
    uint32_t n = 0, s = 0;
    // Compares with what is left instead of adding n to the position, so a huge length cannot
    // overflow. The entry "a" with the secret "xy" takes 4 + 1 + 4 + 2 = 11 bytes and ends exactly
    // at the end.
    ok = GetU32(plain, at, n) && plain.size() - at >= n;
    if (!ok) break;
    std::string name = plain.substr(at, n);
    at += n;
    ok = GetU32(plain, at, s) && plain.size() - at >= s;
    if (!ok) break;
    out[name] = plain.substr(at, s);
    at += s;
  }
  Wipe(plain);
  if (!ok) {
    // Entries read before the bad one are dropped too; the result is the whole map or nothing.
    out.clear();
    std::string aside = path + ".corrupt";
    std::rename(path.c_str(), aside.c_str());
    Log::Error("Credentials " + path + " do not open with this installation's key; kept as " + aside +
               ", starting empty");
  }
  return true;
}

bool FileCredentialStore::WriteSecrets(const std::map<std::string, std::string, std::less<>>& secrets) {
  std::string plain;
  for (auto& [name, secret] : secrets) {
    PutU32(plain, uint32_t(name.size()));
    plain += name;
    PutU32(plain, uint32_t(secret.size()));
    plain += secret;
  }
  std::string sealed(sizeof kMagic + kNonceBytes + kMacBytes + plain.size(), '\0');
  std::memcpy(sealed.data(), kMagic, sizeof kMagic);
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + sizeof kMagic);
  // A nonce must not repeat under one key. Each write draws 24 random bytes, which makes a repeat
  // negligibly unlikely, and stores them in the open for reading back.
  randombytes_buf(nonce, kNonceBytes);
  crypto_secretbox_easy(nonce + kNonceBytes, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                        nonce, key_);
  Wipe(plain);
  if (!MakeDirectories(folder_)) {
    Log::Error("Credentials not saved: cannot create the folder " + folder_);
    return false;
  }
  // Private from the temporary file's creation on: never readable by others, not even for a moment.
  std::string err = WriteFileAtomic(SealedPath(), sealed, FileAccess::OWNER_ONLY);
  if (!err.empty()) {
    Log::Error("Credentials not saved: " + err);
    return false;
  }
  return true;
}

bool FileCredentialStore::Save(std::string_view name, std::string_view secret) {
  if (name.empty() || !EnsureKey()) return false;
  std::map<std::string, std::string, std::less<>> secrets;
  // Going on after a failed read would replace the stored secrets with this one entry.
  if (!ReadSecrets(secrets)) return false;
  secrets[std::string(name)] = std::string(secret);
  bool ok = WriteSecrets(secrets);
  for (auto& [n, s] : secrets) Wipe(s);
  return ok;
}

std::optional<std::string> FileCredentialStore::Load(std::string_view name) {
  RemoveStaleTemporaries();
  if (name.empty()) return std::nullopt;
  std::error_code ec;
  // Looked at before EnsureKey, so that loading from a store never written to does not create a
  // key.
  if (!fs::exists(SealedPath(), ec)) return std::nullopt;
  if (!EnsureKey()) return std::nullopt;
  std::map<std::string, std::string, std::less<>> secrets;
  if (!ReadSecrets(secrets)) return std::nullopt;
  std::optional<std::string> found;
  // The caller gets a plain copy that is not wiped here. The map's own copies are wiped below.
  if (auto it = secrets.find(name); it != secrets.end()) found = it->second;
  for (auto& [n, s] : secrets) Wipe(s);
  return found;
}

// True means the name is not stored afterwards, so a missing file or an unknown name is a success
// and nothing is rewritten.
bool FileCredentialStore::Delete(std::string_view name) {
  RemoveStaleTemporaries();
  std::error_code ec;
  if (!fs::exists(SealedPath(), ec)) return true;
  if (!EnsureKey()) return false;
  std::map<std::string, std::string, std::less<>> secrets;
  if (!ReadSecrets(secrets)) return false;
  auto it = secrets.find(name);
  if (it == secrets.end()) return true;
  // Wiped before erase, which would free the memory with the secret still in it.
  Wipe(it->second);
  secrets.erase(it);
  bool ok = WriteSecrets(secrets);
  for (auto& [n, s] : secrets) Wipe(s);
  return ok;
}

// Refuses an empty name as the file store does. Entries last only as long as this object.
bool MemoryCredentialStore::Save(std::string_view name, std::string_view secret) {
  if (name.empty()) return false;
  secrets_[std::string(name)] = std::string(secret);
  return true;
}

std::optional<std::string> MemoryCredentialStore::Load(std::string_view name) {
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

bool MemoryCredentialStore::Delete(std::string_view name) {
  if (auto it = secrets_.find(name); it != secrets_.end()) secrets_.erase(it);
  return true;
}

namespace {
// Holds the running app's store, so each runtime (each test runner) has its own.
class CredentialsSystem : public System {
 public:
  CredentialStore& Store() {
    // Created on first use, so a store given to Set before that keeps the file store from being
    // made at all.
    if (!store_) store_ = std::make_unique<FileCredentialStore>(Application::ConfigDir());
    return *store_;
  }
  // Destroys the previous store, ending references obtained from Store(). A null makes the next
  // use build the file store again.
  void Set(std::unique_ptr<CredentialStore> store) { store_ = std::move(store); }

 private:
  std::unique_ptr<CredentialStore> store_;
};
BRANNOC_REGISTER_SYSTEM(CredentialsSystem, 6);

CredentialsSystem& TheSystem() {
  // Needs a current Host with this system registered.
  auto* s = Host::Current().GetSystem<CredentialsSystem>();
  assert(s);
  return *s;
}
}  // namespace

namespace Credentials {
// The store is looked up on each call, so a SetStore takes effect from the next call on.
bool Save(std::string_view name, std::string_view secret) { return TheSystem().Store().Save(name, secret); }
std::optional<std::string> Load(std::string_view name) { return TheSystem().Store().Load(name); }
bool Delete(std::string_view name) { return TheSystem().Store().Delete(name); }
CredentialStore& Store() { return TheSystem().Store(); }
void SetStore(std::unique_ptr<CredentialStore> store) { TheSystem().Set(std::move(store)); }
}  // namespace Credentials

}  // namespace engine
