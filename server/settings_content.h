// SettingsContent: the settings files the server hands out, read once from the package resources
// folder that `brannoc-content package` makes, and answered from memory.
//
//   std::shared_ptr<const SettingsContent> content = SettingsContent::Load("share/brannoc/resources");
//   const std::string* file = content->GameSettingsFile("GeneralSettings");   // Base64 text
//
// Loading decodes every settings file of the folder with the settings library and checks it
// against the folder's index (ResourcesSettingsInfo.json): each file the index names must be there,
// decode to the kind its name says, and have the digest the index gives; a settings file the index
// does not name is an error too (the index was made from another folder). The answers are the
// encodings of the decoded records and their digests, the same bytes the game digests.
//
// Requests name a file only through these tables: nothing a request says ever becomes a path.
// A loaded SettingsContent never changes; a reload makes a new one (SettingsContentHolder).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace Brannoc::Server {

// The folder cannot be served; what() says which file and why.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsContent {
 public:
  // Throws ContentError.
  static std::shared_ptr<const SettingsContent> Load(const std::filesystem::path& folder);

  // [{"name":"GeneralSettings","md5":"..."}] ("GameSettings/").
  const std::string& GameSettingsList() const { return game_settings_list_; }
  // [{"name":"LevelPack_0","md5":"...","Num":0},...] ("LevelPack/").
  const std::string& LevelPackList() const { return level_pack_list_; }
  // Base64 of a file's encoding; null when there is no such file.
  const std::string* GameSettingsFile(std::string_view name) const { return Find(game_settings_files_, name); }
  // By the pack number as the request writes it: decimal, no sign, no leading zero.
  const std::string* LevelPackFile(std::string_view number) const { return Find(level_pack_files_, number); }
  const std::string* LocaleFile(std::string_view code) const { return Find(locale_files_, code); }
  // The translation's digest, 32 lower-case hexadecimal digits.
  const std::string* LocaleDigest(std::string_view code) const { return Find(locale_digests_, code); }

  // For the log line of a (re)load: "1 general settings, 3 level packs, 2 translations".
  std::string Summary() const;

 private:
  static const std::string* Find(const std::map<std::string, std::string, std::less<>>& table, std::string_view key) {
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
  }

  std::string game_settings_list_ = "[]", level_pack_list_ = "[]";
  std::map<std::string, std::string, std::less<>> game_settings_files_, level_pack_files_, locale_files_, locale_digests_;
};

// The content in use, swapped whole on reload so that each request sees one consistent version.
class SettingsContentHolder {
 public:
  explicit SettingsContentHolder(std::shared_ptr<const SettingsContent> content) : content_(std::move(content)) {}
  std::shared_ptr<const SettingsContent> Get() const { return content_.load(std::memory_order_acquire); }
  void Set(std::shared_ptr<const SettingsContent> content) { content_.store(std::move(content), std::memory_order_release); }

 private:
  std::atomic<std::shared_ptr<const SettingsContent>> content_;
};

}  // namespace Brannoc::Server
