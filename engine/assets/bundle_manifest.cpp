/*
 * Reads and writes the two manifest forms: a JSON list of bundles and a line-based text about one
 * bundle. Both parsers stop at the first fault and return it with the caller's `where` in front,
 * so a caller gets a full manifest or none. BundleManifest keeps its entries sorted by name
 * through Add, and its queries go through Find. The name and hash checks at the top serve both
 * parsers and the download cache, which builds file paths from the same strings.
 */
#include "engine/assets/bundle_manifest.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

namespace engine {

using json = nlohmann::json;

namespace {

std::string Trim(std::string_view s) {
  // Both loops stop where b meets e, so text of nothing but spaces gives an empty string. The
  // casts are needed because isspace is undefined for negative char values.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Returns views into `text`, which must outlive them. Empty lines in the middle are kept so that
// line positions hold, while a final line end adds no line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return out;
}

// Digits only: the standard conversions take signs, spaces and trailing junk, and wrap "-3".
bool ParseCount(const std::string& text, uint64_t& out) {
  // Nineteen digits reach at most 9999999999999999999, below the uint64_t limit of
  // 18446744073709551615, so the sum cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + uint64_t(c - '0');
  }
  return true;
}

}  // namespace

bool IsValidBundleName(std::string_view name) {
  // Refusing a leading dot rules out "." and "..", and the loop below refuses "/", so a name stays
  // a single path segment.
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// Upper case is refused because hashes are compared as text: "3F0C" and "3f0c" would count as two
// versions.
bool IsValidBundleHash(std::string_view hash) {
  if (hash.empty() || hash.size() > 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// ---- manifest ---------------------------------------------------------------------------------

Result<BundleManifest> BundleManifest::Parse(std::string_view json_text, const std::string& where) {
  // With exceptions off, bad JSON comes back as a discarded value, tested below.
  json doc = json::parse(json_text, nullptr, false);
  auto fail = [&](const std::string& why) { return Result<BundleManifest>::Failure(where + ": " + why); };
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array()) return fail("no \"bundles\" list");
  if (doc.value("format", 0) != 1) return fail("format " + doc.value("format", json(0)).dump() + " is not 1");
  BundleManifest m;
  for (size_t i = 0; i < doc["bundles"].size(); ++i) {
    const json& b = doc["bundles"][i];
    std::string at = "bundles[" + std::to_string(i) + "]";
    // A missing key falls back to null, which is no string. This must come before b["name"], as
    // indexing a const object by a missing key is undefined.
    if (!b.is_object() || !b.value("name", json()).is_string() || !b.value("hash", json()).is_string())
      return fail(at + " needs a name and a hash");
    BundleInfo info{b["name"].get<std::string>(), b["hash"].get<std::string>(), {}};
    if (!IsValidBundleName(info.Name)) return fail(at + ": \"" + info.Name + "\" is no bundle name");
    if (!IsValidBundleHash(info.Hash)) return fail(at + ": \"" + info.Hash + "\" is no version hash");
    if (b.contains("dependencies")) {
      if (!b["dependencies"].is_array()) return fail(at + ".dependencies is not a list");
      for (auto& d : b["dependencies"]) {
        if (!d.is_string() || !IsValidBundleName(d.get<std::string>())) return fail(at + ".dependencies holds no bundle name");
        info.Dependencies.push_back(d.get<std::string>());
      }
    }
    // Checked here because Add would silently replace the earlier entry.
    if (m.Find(info.Name)) return fail("bundle \"" + info.Name + "\" is listed twice");
    m.Add(std::move(info));
  }
  return m;
}

// Entries come out in name order, so the order of the Add calls does not show in the text.
std::string BundleManifest::ToJson() const {
  json doc = {{"format", 1}, {"bundles", json::array()}};
  for (auto& b : bundles_) doc["bundles"].push_back({{"name", b.Name}, {"hash", b.Hash}, {"dependencies", b.Dependencies}});
  return doc.dump(2) + "\n";
}

void BundleManifest::Add(BundleInfo info) {
  // Finds the first entry not less than the name: either the one to replace or the place to
  // insert, which keeps the list sorted.
  auto it = std::lower_bound(bundles_.begin(), bundles_.end(), info.Name,
                             [](const BundleInfo& b, const std::string& n) { return b.Name < n; });
  if (it != bundles_.end() && it->Name == info.Name) *it = std::move(info);
  else bundles_.insert(it, std::move(info));
}

std::vector<std::string> BundleManifest::AllBundles() const {
  std::vector<std::string> out;
  for (auto& b : bundles_) out.push_back(b.Name);
  return out;
}

// The pointer leads into the vector, so a later Add may leave it dangling.
const BundleInfo* BundleManifest::Find(std::string_view name) const {
  for (auto& b : bundles_)
    if (b.Name == name) return &b;
  return nullptr;
}

std::string BundleManifest::Hash(std::string_view name) const {
  const BundleInfo* b = Find(name);
  return b ? b->Hash : std::string();
}

std::vector<std::string> BundleManifest::Dependencies(std::string_view name) const {
  const BundleInfo* b = Find(name);
  return b ? b->Dependencies : std::vector<std::string>();
}

// Walks depth first and lists a bundle after its own dependencies. If a needs b and c, and b needs
// c, the result for a is c, b. The name itself starts out as seen, so a cycle back to it does not
// list it. A dependency without an entry is still listed, with nothing below it.
std::vector<std::string> BundleManifest::AllDependencies(std::string_view name) const {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen{std::string(name)};
  std::function<void(std::string_view)> visit = [&](std::string_view n) {
    for (const std::string& d : Dependencies(n)) {
      if (!seen.insert(d).second) continue;  // listed already, or a cycle
      visit(d);
      out.push_back(d);
    }
  };
  visit(name);
  return out;
}

// ---- text manifest ----------------------------------------------------------------------------

std::string TextManifest::ToText() const {
  std::string deps;
  for (size_t i = 0; i < Dependencies.size(); ++i) deps += (i ? ", " : "") + Dependencies[i];
  std::string out = "BrannocBundleManifest: 1\n";
  out += "Name: " + Name + "\n";
  out += "Format: zip\n";
  out += "Size: " + std::to_string(Size) + "\n";
  out += "Dependencies: " + deps + "\n";
  out += "Hash: " + Hash + "\n";
  out += "Assets: " + std::to_string(Assets.size()) + "\n";
  for (auto& a : Assets) out += "- " + a + "\n";
  return out;
}

Result<TextManifest> TextManifest::Parse(std::string_view text, const std::string& where) {
  auto fail = [&](const std::string& why) { return Result<TextManifest>::Failure(where + ": " + why); };
  std::vector<std::string_view> lines = Lines(text);
  // Position counts as well as spelling: line i must begin with key i.
  static const char* keys[] = {"BrannocBundleManifest", "Name", "Format", "Size", "Dependencies", "Hash", "Assets"};
  if (lines.size() < 7) return fail("fewer than 7 lines");
  std::vector<std::string> values;
  for (int i = 0; i < 7; ++i) {
    std::string key = std::string(keys[i]) + ":";
    if (lines[size_t(i)].substr(0, key.size()) != key)
      return fail("line " + std::to_string(i + 1) + " does not begin with \"" + key + "\"");
    values.push_back(Trim(lines[size_t(i)].substr(key.size())));
  }
  if (values[0] != "1") return fail("version " + values[0] + " is not 1");
  if (values[2] != "zip") return fail("format " + values[2] + " is not zip");
  TextManifest m;
  m.Name = values[1];
  if (!IsValidBundleName(m.Name)) return fail("\"" + m.Name + "\" is no bundle name");
  if (!ParseCount(values[3], m.Size)) return fail("size \"" + values[3] + "\" is no number");
  // The test is <= so that a trailing comma is caught: "a," leaves at = 2, equal to the size, and
  // the empty name read there is refused. An empty value skips the loop and means no dependencies.
  for (size_t at = 0; !values[4].empty() && at <= values[4].size();) {
    size_t comma = values[4].find(',', at);
    std::string dep = Trim(std::string_view(values[4]).substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!IsValidBundleName(dep)) return fail("dependency \"" + dep + "\" is no bundle name");
    m.Dependencies.push_back(dep);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  m.Hash = values[5];
  if (!IsValidBundleHash(m.Hash)) return fail("\"" + m.Hash + "\" is no version hash");
  uint64_t count = 0;
  if (!ParseCount(values[6], count)) return fail("asset count \"" + values[6] + "\" is no number");
  // The subtraction cannot wrap, as at least 7 lines were required above. Lines beyond the count
  // are ignored.
  if (count > lines.size() - 7) return fail("lists fewer assets than it says");
  for (size_t i = 0; i < size_t(count); ++i) {
    std::string_view line = lines[7 + i];
    if (line.substr(0, 2) != "- ") return fail("line " + std::to_string(8 + i) + " is no asset line");
    // Not trimmed: the asset name is everything after "- ", spaces included.
    m.Assets.emplace_back(line.substr(2));
  }
  return m;
}

// Checks neither the key nor the hash form, so the caller may get text that is no valid hash.
std::string HashFromTextManifest(std::string_view text) {
  std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < 6) return {};
  size_t colon = lines[5].find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(lines[5].substr(colon + 1));
}

}  // namespace engine
