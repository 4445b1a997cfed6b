// A key-value store of ints, floats and texts kept in one JSON document on disk.
//
//   PreferenceStore store(Application::ConfigDir() + "/preferences.json");
//   store.Load();                         // a missing file is an empty store
//   store.SetInt("MAX_POINTS", 120);
//   int best = store.GetInt("MAX_POINTS", 0);
//   store.Save();                         // atomic: after a crash the file holds the old or the new document
//
// The game reaches the running app's store through Preferences (preferences.h); this class is the
// store itself, usable on its own (tools, tests).
//
// The document: {"ints": {"KEY": 1}, "floats": {"KEY": 0.5}, "strings": {"KEY": "text"}}. A key
// holds one kind at a time: setting it as another kind replaces it, and reading it as another
// kind gives the default.
//
// A file that cannot be read as such a document is renamed to "<file>.corrupt" (or
// "<file>.N.corrupt" when that exists), an error is logged, and the store starts empty, so the game
// goes on with its defaults and the damaged file stays for inspection.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

class PreferenceStore {
 public:
  explicit PreferenceStore(std::string path);

  const std::string& Path() const { return path_; }

  // Replaces the contents with the file's; false when the file was damaged (and set aside).
  // A missing file loads as an empty store. Temporary files that interrupted saves of this file
  // left beside it are removed.
  [[nodiscard]] bool Load();
  // Writes the document when something changed since the last load or save; empty string on
  // success, otherwise what failed (also logged).
  [[nodiscard]] std::string Save();

  void SetInt(std::string_view key, int value);
  int GetInt(std::string_view key, int default_value = 0) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  bool Dirty() const { return dirty_; }

  // The document as it would be saved.
  std::string ToJson() const;

 private:
  void Erase(std::string_view key);
  void SetAside(const std::string& why);

  std::string path_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::string, std::less<>> strings_;
  bool dirty_ = false;
};

}  // namespace engine
