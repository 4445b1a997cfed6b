// Secrets (the account password) kept apart from the preferences and encrypted at rest.
//
//   Credentials::Save("account", password);
//   std::optional<std::string> p = Credentials::Load("account");   // empty when none is stored
//   Credentials::Delete("account");
//
// On desktop the secrets are sealed with libsodium's secretbox (XSalsa20-Poly1305) under a key
// made for this installation:
//   <config folder>/credentials.key     32 random bytes, mode 0600, created with O_CREAT|O_EXCL
//   <config folder>/credentials.sealed  nonce + sealed JSON map of name -> secret, mode 0600,
//                                       replaced atomically on every change
// Both are written under temporary names that are 0600 from their creation on; temporary files
// that a killed save left behind are removed the first time the store is used.
// The key beside the sealed file keeps the secrets out of backups of the sealed file alone and
// out of plain sight; it does not stand against someone who can read every file of the user. A
// sealed file that does not open with the key (damaged, or sealed under a lost key) is set aside
// as "credentials.sealed.corrupt" and the store starts empty. Secrets are never logged.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // True when the secret is stored (and, for the file store, written to disk).
  [[nodiscard]] virtual bool Save(std::string_view name, std::string_view secret) = 0;
  [[nodiscard]] virtual std::optional<std::string> Load(std::string_view name) = 0;
  // True when nothing is stored under the name afterwards.
  [[nodiscard]] virtual bool Delete(std::string_view name) = 0;
};

// The desktop store: files in `folder` (see above).
class FileCredentialStore : public CredentialStore {
 public:
  explicit FileCredentialStore(std::string folder);
  ~FileCredentialStore() override;
  [[nodiscard]] bool Save(std::string_view name, std::string_view secret) override;
  [[nodiscard]] std::optional<std::string> Load(std::string_view name) override;
  [[nodiscard]] bool Delete(std::string_view name) override;

  std::string KeyPath() const { return folder_ + "/credentials.key"; }
  std::string SealedPath() const { return folder_ + "/credentials.sealed"; }

 private:
  [[nodiscard]] bool ReadSecrets(std::map<std::string, std::string, std::less<>>& out);
  [[nodiscard]] bool WriteSecrets(const std::map<std::string, std::string, std::less<>>& secrets);
  [[nodiscard]] bool EnsureKey();
  void RemoveStaleTemporaries();

  std::string folder_;
  unsigned char* key_ = nullptr;  // secure memory from libsodium, wiped when freed
  bool cleaned_ = false;          // stale temporary files removed (once per store)
};

// Kept in memory only: for tests and for platforms without a protected store.
class MemoryCredentialStore : public CredentialStore {
 public:
  [[nodiscard]] bool Save(std::string_view name, std::string_view secret) override;
  [[nodiscard]] std::optional<std::string> Load(std::string_view name) override;
  [[nodiscard]] bool Delete(std::string_view name) override;

 private:
  std::map<std::string, std::string, std::less<>> secrets_;
};

// The running app's store: a FileCredentialStore in its config folder unless replaced.
namespace Credentials {
[[nodiscard]] bool Save(std::string_view name, std::string_view secret);
[[nodiscard]] std::optional<std::string> Load(std::string_view name);
[[nodiscard]] bool Delete(std::string_view name);
CredentialStore& Store();
// Replaces the running app's store (tests); the runtime owns it afterwards.
void SetStore(std::unique_ptr<CredentialStore> store);
}  // namespace Credentials

}  // namespace engine
