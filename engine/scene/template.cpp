/*
 * Turns JSON documents into object trees that belong to no scene, and object trees back into JSON.
 * Parse runs Build over the document, which collects the objects root first and gathers problems
 * in a LoadContext, then runs the deferred loads; a Template comes out only if no error was
 * recorded. Instantiate copies the stored tree, and Save writes the keys that Build reads.
 * PathFromRoot and ResolvePath translate between an object and its textual path below a root, and
 * must agree on how siblings of one name are counted.
 */
#include "engine/scene/template.h"

#include <cstdlib>
#include <utility>

#include "engine/core/file_util.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/scene.h"

namespace engine {

using nlohmann::json;

// Shared by the copies of a Template, so copying one does not copy the tree. Root() returns the
// front element, hence the order.
struct Template::Storage {
  std::string Name;
  std::vector<std::shared_ptr<Object>> Objects;  // root first
};

// ---- paths and small readers -------------------------------------------------------------------

// A path names each object on the way down from the root. Where siblings share a name, an object
// that is not the first of them is written "Name[k]" (the k-th of that name, from 0), so that a
// reference reaches the very object it was saved from.
namespace {
// Among three children named "Leg" the first gives "Leg" and the third "Leg[2]". Destroyed
// siblings are not counted, just as FindChild passes over them; counting them on one side only
// would shift the index.
std::string PathSegment(const Object& o) {
  const Transform* parent = o.GetTransform().Parent();
  if (!parent) return o.Name();
  int index = 0;
  for (const Transform* sibling : parent->Children()) {
    const Object& s = sibling->GetObject();
    if (&s == &o) break;
    if (!s.IsDestroyed() && s.Name() == o.Name()) ++index;
  }
  return index == 0 ? o.Name() : o.Name() + "[" + std::to_string(index) + "]";
}

// The whole segment is tried as a plain name first, so a child really named "Leg[1]" wins over the
// second "Leg". The shortest indexed form is four characters, as in "a[0]".
Object* FindChild(Object& parent, std::string_view segment) {
  for (Transform* c : parent.GetTransform().Children())
    if (!c->GetObject().IsDestroyed() && c->GetObject().Name() == segment) return &c->GetObject();
  // "Name[k]": the k-th child of that name.
  if (segment.size() < 4 || segment.back() != ']') return nullptr;
  size_t open = segment.rfind('[');
  // Needs a name before the bracket and at least one digit inside: "ab[]" has open = 2 and size 4,
  // and 4 > 3 rejects it.
  if (open == std::string_view::npos || open == 0 || open + 2 > segment.size() - 1) return nullptr;
  std::string_view base = segment.substr(0, open);
  size_t k = 0;
  for (char ch : segment.substr(open + 1, segment.size() - open - 2)) {
    // The limit is tested before the multiplication, so k stays below about a billion and cannot
    // overflow.
    if (ch < '0' || ch > '9' || k > 100000000) return nullptr;
    k = k * 10 + size_t(ch - '0');
  }
  for (Transform* c : parent.GetTransform().Children()) {
    Object& o = c->GetObject();
    if (o.IsDestroyed() || o.Name() != base) continue;
    // Counts down over the matching children: for "Leg[2]" two are passed over and the third is
    // returned.
    if (k-- == 0) return &o;
  }
  return nullptr;
}
}  // namespace

// Climbs from the target to the root, then writes the names in reverse, leaving out the root's
// own: Tip under Arm under the root gives "Arm/Tip". An empty result means there is no path (a
// null argument, or a target outside the root's tree); the root itself is ".".
std::string PathFromRoot(const Object* root, const Object* target) {
  if (!root || !target) return {};
  if (root == target) return ".";
  std::vector<const Object*> chain;
  for (const Transform* t = &target->GetTransform(); t; t = t->Parent()) {
    if (&t->GetObject() == root) {
      std::string path;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += PathSegment(**it);
      }
      return path;
    }
    chain.push_back(&t->GetObject());
  }
  return {};
}

// Goes down one segment at a time and gives null as soon as a segment matches no child. Empty text
// means the root here, so a caller that must tell "no path" from "." has to test for it
// beforehand.
Object* ResolvePath(Object* root, std::string_view path) {
  if (!root) return nullptr;
  if (path == "." || path.empty()) return root;
  Object* cur = root;
  while (cur) {
    size_t slash = path.find('/');
    cur = FindChild(*cur, path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur;
}

namespace detail {
// `out` needs room for max_count floats. When an element is not a number, the ones before it have
// already been written and `count` is left alone.
bool ReadFloats(const json& j, float* out, size_t min_count, size_t max_count, size_t* count) {
  if (!j.is_array() || j.size() < min_count || j.size() > max_count) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  if (count) *count = j.size();
  return true;
}

// Takes six or eight hex digits with an optional '#'; alpha is 255 when not given. "#FF8000" gives
// the bytes 255, 128, 0, 255. `out` is written only on success.
bool ParseHexColor(std::string_view text, Color& out) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  uint8_t b[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size() / 2; ++i) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = text[i * 2 + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    b[i] = uint8_t(v);
  }
  out = Color::FromBytes(b[0], b[1], b[2], b[3]);
  return true;
}
}  // namespace detail

// ---- building from a document ------------------------------------------------------------------

namespace {

// The root is at depth 0. The limit bounds the recursion of Build.
constexpr int kMaxDepth = 64;

// The contains tests are required: reading a missing key of a const json with [] is not allowed.
// An absent key leaves that part of the pose as the new object has it.
void ReadPose(Object& o, const json& j, LoadContext& ctx) {
  Transform& t = o.GetTransform();
  if (j.contains("position")) {
    Vector3 v;
    FieldCodec<Vector3>::Load(v, j["position"], ctx);
    t.SetLocalPosition(v);
  }
  if (j.contains("rotation")) {
    Quaternion q;
    FieldCodec<Quaternion>::Load(q, j["rotation"], ctx);
    t.SetLocalRotation(q);
  }
  if (j.contains("scale")) {
    Vector3 v;
    FieldCodec<Vector3>::Load(v, j["scale"], ctx);
    t.SetLocalScale(v);
  }
}

// Makes the object described by `j`, then its components, then its children by recursion. Errors
// are recorded and the work goes on, so that one Parse can report several. Each object enters
// `out` before its children, which keeps the root first.
void Build(const json& j, Object* parent, const std::string& parent_path, int depth,
           std::vector<std::shared_ptr<Object>>& out, LoadContext& ctx) {
  if (!j.is_object()) {
    ctx.Where = parent_path;
    ctx.Error("expected an object");
    return;
  }
  if (depth > kMaxDepth) {
    ctx.Where = parent_path;
    ctx.Error("objects nested too deeply");
    return;
  }
  std::string name = "Object";
  bool bad_name = false;
  if (j.contains("name")) {
    if (j["name"].is_string()) name = j["name"].get<std::string>();
    else bad_name = true;
  }
  // The root is ".", its children go by name alone and deeper ones are joined: ".", "Arm",
  // "Arm/Tip".
  std::string path = parent ? (parent_path == "." ? name : parent_path + "/" + name) : ".";
  ctx.Where = path;
  if (bad_name) ctx.Error("\"name\" must be a text");
  auto o = Lifecycle::MakeDetached(name);
  Object* raw = o.get();
  out.push_back(o);
  if (parent) Lifecycle::SetDetachedParent(*raw, *parent);
  else ctx.Root = raw;
  if (j.contains("tag")) {
    if (j["tag"].is_string()) raw->SetTag(j["tag"].get<std::string>());
    else ctx.Error("\"tag\" must be a text");
  }
  if (j.contains("layer")) {
    const json& l = j["layer"];
    // Checked at 64 bits before narrowing, so 3000000000 is reported instead of wrapping to a
    // negative layer.
    if (l.is_number_integer() && std::in_range<int>(l.get<int64_t>())) raw->SetLayer(int(l.get<int64_t>()));
    else ctx.Error("\"layer\" must be an integer");
  }
  if (j.contains("active")) {
    if (j["active"].is_boolean()) raw->SetActive(j["active"].get<bool>());
    else ctx.Error("\"active\" must be true or false");
  }
  ReadPose(*raw, j, ctx);
  if (j.contains("components")) {
    const json& comps = j["components"];
    if (!comps.is_array()) ctx.Error("\"components\" must be a list");
    else
      for (const json& cj : comps) {
        // Set again for each component, because the field loop below leaves Where at the last
        // field it read.
        ctx.Where = path;
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          ctx.Error("a component needs a \"type\" text");
          continue;
        }
        std::string type_name = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Find(type_name);
        if (!type) {
          ctx.Error("unknown component type \"" + type_name + "\"");
          continue;
        }
        auto c = type->Create();
        // Taken before the move, which empties `c`; the object owns the component from then on.
        Component* comp = c.get();
        Lifecycle::AttachDetached(*raw, std::move(c));
        if (cj.contains("enabled")) {
          if (cj["enabled"].is_boolean()) comp->SetEnabled(cj["enabled"].get<bool>());
          else ctx.Error("\"enabled\" of " + type_name + " must be true or false");
        }
        if (cj.contains("fields")) {
          const json& fields = cj["fields"];
          if (!fields.is_object()) {
            ctx.Error("\"fields\" of " + type_name + " must be an object");
            continue;
          }
          for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Names the exact value in messages, for example "Arm:Spinner.Speed".
            ctx.Where = path + ":" + type_name + "." + it.key();
            const FieldInfo* f = type->FindField(it.key());
            if (!f) {
              ctx.Error("unknown field \"" + it.key() + "\" of " + type_name);
              continue;
            }
            f->Load(*comp, it.value(), ctx);
          }
        }
      }
  }
  if (j.contains("children")) {
    const json& kids = j["children"];
    if (!kids.is_array()) {
      ctx.Where = path;
      ctx.Error("\"children\" must be a list");
    } else {
      for (const json& k : kids) Build(k, raw, path, depth + 1, out, ctx);
    }
  }
}

// Tag, layer, active state and pose are left out when they have their plain values, and Build sets
// nothing for an absent key. Component fields are written whatever their value. Destroyed
// components and children are skipped.
json Save(const Object& o, SaveContext& ctx) {
  json j;
  j["name"] = o.Name();
  if (o.Tag() != "Untagged") j["tag"] = o.Tag();
  if (o.Layer() != 0) j["layer"] = o.Layer();
  if (!o.ActiveSelf()) j["active"] = false;
  const Transform& t = o.GetTransform();
  if (t.LocalPosition() != Vector3::Zero()) j["position"] = {t.LocalPosition().x, t.LocalPosition().y, t.LocalPosition().z};
  Quaternion q = t.LocalRotation();
  if (!(q == Quaternion::Identity())) j["rotation"] = {q.x, q.y, q.z, q.w};
  if (t.LocalScale() != Vector3::One()) j["scale"] = {t.LocalScale().x, t.LocalScale().y, t.LocalScale().z};
  json comps = json::array();
  for (const auto& c : o.Components()) {
    if (c->IsDestroyed()) continue;
    json cj;
    cj["type"] = c->Type().Name();
    if (!c->Enabled()) cj["enabled"] = false;
    json fields = json::object();
    for (const FieldInfo& f : c->Type().Fields()) {
      json v;
      f.Save(*c, v, ctx);
      fields[f.Name] = std::move(v);
    }
    if (!fields.empty()) cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  json kids = json::array();
  for (const Transform* child : t.Children())
    if (!child->GetObject().IsDestroyed()) kids.push_back(Save(child->GetObject(), ctx));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}

}  // namespace

Result<Template> Template::Parse(std::string_view json_text, std::string document_name, AssetTable::Resolver local_assets) {
  // Without exceptions, malformed text comes back as a discarded value.
  json doc = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Result<Template>::Failure(document_name + ": not valid JSON");
  LoadContext ctx;
  ctx.Document = document_name;
  ctx.LocalAssets = std::move(local_assets);
  auto storage = std::make_shared<Storage>();
  storage->Name = document_name;
  Build(doc, nullptr, ".", 0, storage->Objects, ctx);
  // Run once the whole tree exists: a component on the root may refer to "Arm/Tip", yet Build
  // makes the children only after the root's components. It must come before the error check, so
  // that failures here count too.
  for (auto& f : ctx.Deferred) f();
  if (!ctx.Errors.empty()) {
    std::string all;
    for (auto& e : ctx.Errors) all += (all.empty() ? "" : "\n") + e;
    return Result<Template>::Failure(all);
  }
  Template t;
  t.storage_ = std::move(storage);
  return t;
}

// The path doubles as the document name, so parse errors tell which file they come from.
Result<Template> Template::LoadFile(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) return Result<Template>::Failure(path + ": cannot be read");
  return Parse(*text, path);
}

// The tree is cloned, so later changes to the live object do not show in the template. Root()
// relies on the clone of `live` coming first.
Template Template::FromObject(const Object& live) {
  Template t;
  t.storage_ = std::make_shared<Storage>();
  t.storage_->Name = live.Name();
  t.storage_->Objects = Lifecycle::CloneTree(live);
  return t;
}

// Name, Root and ToJson need a Valid() template, since they follow storage_ without a test.
const std::string& Template::Name() const { return storage_->Name; }
const Object& Template::Root() const { return *storage_->Objects.front(); }

std::string Template::ToJson(int indent) const { return ObjectToJson(Root(), indent); }

std::string ObjectToJson(const Object& root, int indent) {
  SaveContext ctx;
  // Gives the field savers the root of the tree being written.
  ctx.Root = &root;
  return Save(root, ctx).dump(indent);
}

// An empty template gives null; otherwise the stored root is copied like any other object.
Object* Instantiate(const Template& t, Transform* parent) {
  if (!t.Valid()) return nullptr;
  return Instantiate(t.Root(), parent);
}

Object* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!t.Valid()) return nullptr;
  return Instantiate(t.Root(), position, rotation, parent);
}

}  // namespace engine
