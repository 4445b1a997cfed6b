// How registered fields are copied, saved to and loaded from template documents. Include this in
// the .cpp file that registers a component (BRANNOC_REGISTER_COMPONENT); it brings nlohmann::json.
//
// Supported field types: bool, integers, float, double, std::string, Vector2/3/4, Quaternion
// (saved as [x, y, z, w]; three numbers load as Euler angles), Color ([r, g, b, a] or "#RRGGBB[AA]"),
// enumerations (as integers), std::vector of any of these, Ref<Object>, Ref<Transform> and
// Ref<SomeComponent> (paths relative to the template's root: "." for the root, "Body/Head" below
// it, "Body#1" for the second component of that type on Body), and std::shared_ptr<Asset> (by the
// asset's name, see AssetTable). A module adds a type by specialising FieldCodec.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/asset_table.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/type_info.h"

namespace engine {

// Turns a component's registered fields into JSON and back, and copies them between components,
// picking a FieldCodec specialisation at compile time from each field's type. TypeBuilder wraps
// the codec calls in closures stored in FieldInfo, so code that holds only a Component can run
// them. A value of the wrong kind is recorded in LoadContext::Errors, and loading goes on.
// References may name objects that do not exist yet, so their loads are queued in
// LoadContext::Deferred; the context and the fields being loaded must stay at the same addresses
// until that queue has run.
struct CopyContext {
  // Original to copy. The entries must be there before references are copied, because a reference
  // whose target has no entry goes on pointing to the original.
  std::unordered_map<const Object*, Object*> Objects{};
  std::unordered_map<const Component*, Component*> Components{};
};

struct SaveContext {
  // Saved paths start here; a reference to something outside this object's tree is saved as null.
  const Object* Root = nullptr;
};

// Deferred closures keep a pointer to this context, so it must neither move nor be destroyed
// before they have run.
struct LoadContext {
  Object* Root = nullptr;
  std::string Document{};
  std::string Where{};  // "Object/Path:Component.Field" of the value being read
  std::vector<std::string> Errors{};
  std::vector<std::function<void()>> Deferred;  // run once every object exists
  // Assets local to the document's source (a bundle); tried before the AssetTable.
  AssetTable::Resolver LocalAssets{};
  // Uses Where as it stands at the time of the call, so it suits errors found while reading, not
  // those found by a deferred closure.
  void Error(const std::string& what) { Errors.push_back(Document + ": " + what + " at " + Where); }
};

// Path helpers for references.
std::string PathFromRoot(const Object* root, const Object* target);  // "" when outside the tree
Object* ResolvePath(Object* root, std::string_view path);

// The primary template is only declared, so registering a field of an unsupported type fails to
// compile. Enable is there for specialisations that cover a whole family of types through
// enable_if.
template <class V, class Enable = void>
struct FieldCodec;

namespace detail {
// Whether the whole number `n` fits the integer type V (any integer type, characters included).
template <class V, class N>
constexpr bool FitsIn(N n) {
  using L = std::numeric_limits<V>;
  // Negative numbers are settled here and never reach the unsigned comparison below, where -1
  // would turn into the largest uint64_t. So -1 does not fit uint8_t, while -128 fits int8_t.
  if constexpr (std::is_signed_v<N>)
    if (n < 0) return std::is_signed_v<V> && int64_t(n) >= int64_t(L::min());
  // Here n is zero or more, so widening both sides to uint64_t loses nothing: 200 against int8_t
  // compares 200 with 127 and fails.
  return uint64_t(n) <= uint64_t(L::max());
}
}  // namespace detail

// bool is arithmetic too, and is left out here so that its own specialisation can insist on true
// or false.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
  static void Save(const V& v, nlohmann::json& j, SaveContext&) { j = v; }
  // A number that the field cannot hold (a fraction for an integer, a value out of its range) is an
  // error rather than a silently different value.
  static void Load(V& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Error("expected a number");
    if constexpr (std::is_integral_v<V>) {
      // This test has to come first: the library's is_number_integer also holds for unsigned
      // numbers, and one above the int64_t maximum would not survive being read as int64_t.
      if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (!detail::FitsIn<V>(u)) return ctx.Error("number out of range");
        v = static_cast<V>(u);
      } else if (j.is_number_integer()) {
        int64_t n = j.get<int64_t>();
        if (!detail::FitsIn<V>(n)) return ctx.Error("number out of range");
        v = static_cast<V>(n);
      } else {
        double d = j.get<double>();
        // 2.5 differs from its floor, 2, and is refused. An infinity equals its own floor and
        // passes this test, but the range test below stops it before the cast to int64_t, which is
        // only defined for values that type can hold.
        if (d != std::floor(d)) return ctx.Error("expected an integer");
        // Whole numbers written with a fraction part or an exponent (3.0, 1e3).
        if (!(d > -9.2e18 && d < 9.2e18) || !detail::FitsIn<V>(static_cast<int64_t>(d))) return ctx.Error("number out of range");
        // For example, 1e3 arrives as the double 1000.0 and is stored as 1000 in an int16_t, but
        // is out of range for a uint8_t.
        v = static_cast<V>(static_cast<int64_t>(d));
      }
    } else {
      double d = j.get<double>();
      // Only the magnitude is checked, because converting a double beyond the float range is
      // undefined: 1e39 is refused. Lost precision is accepted, so 0.1 becomes the nearest float.
      if (std::is_same_v<V, float> && std::fabs(d) > double(std::numeric_limits<float>::max()))
        return ctx.Error("number out of range");
      v = static_cast<V>(d);
    }
  }
  static void Copy(const V& s, V& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<bool> {
  static void Save(const bool& v, nlohmann::json& j, SaveContext&) { j = v; }
  static void Load(bool& v, const nlohmann::json& j, LoadContext& ctx) {
    // Numbers are not taken as truth values: 0 and 1 are errors.
    if (!j.is_boolean()) return ctx.Error("expected true or false");
    v = j.get<bool>();
  }
  static void Copy(const bool& s, bool& d, CopyContext&) { d = s; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
  static void Save(const V& v, nlohmann::json& j, SaveContext&) { j = static_cast<int64_t>(v); }
  static void Load(V& v, const nlohmann::json& j, LoadContext& ctx) {
    // Stricter than integer fields: a whole number written as 2.0 is refused here.
    if (!j.is_number_integer()) return ctx.Error("expected an integer");
    v = static_cast<V>(j.get<int64_t>());
  }
  static void Copy(const V& s, V& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static void Save(const std::string& v, nlohmann::json& j, SaveContext&) { j = v; }
  static void Load(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected a text");
    v = j.get<std::string>();
  }
  static void Copy(const std::string& s, std::string& d, CopyContext&) { d = s; }
};

namespace detail {
// Callers that accept a single length pass null for count; those that accept three or four numbers
// read it to tell which they got.
[[nodiscard]] bool ReadFloats(const nlohmann::json& j, float* out, size_t min_count, size_t max_count, size_t* count);
[[nodiscard]] bool ParseHexColor(std::string_view text, Color& out);
}  // namespace detail

template <>
struct FieldCodec<Vector2> {
  static void Save(const Vector2& v, nlohmann::json& j, SaveContext&) { j = {v.x, v.y}; }
  static void Load(Vector2& v, const nlohmann::json& j, LoadContext& ctx) {
    // Left uninitialised, since it is read only after ReadFloats has succeeded.
    float f[2];
    if (!detail::ReadFloats(j, f, 2, 2, nullptr)) return ctx.Error("expected [x, y]");
    v = {f[0], f[1]};
  }
  static void Copy(const Vector2& s, Vector2& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Vector3> {
  static void Save(const Vector3& v, nlohmann::json& j, SaveContext&) { j = {v.x, v.y, v.z}; }
  static void Load(Vector3& v, const nlohmann::json& j, LoadContext& ctx) {
    float f[3];
    if (!detail::ReadFloats(j, f, 3, 3, nullptr)) return ctx.Error("expected [x, y, z]");
    v = {f[0], f[1], f[2]};
  }
  static void Copy(const Vector3& s, Vector3& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Vector4> {
  static void Save(const Vector4& v, nlohmann::json& j, SaveContext&) { j = {v.x, v.y, v.z, v.w}; }
  static void Load(Vector4& v, const nlohmann::json& j, LoadContext& ctx) {
    float f[4];
    if (!detail::ReadFloats(j, f, 4, 4, nullptr)) return ctx.Error("expected [x, y, z, w]");
    v = {f[0], f[1], f[2], f[3]};
  }
  static void Copy(const Vector4& s, Vector4& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Quaternion> {
  static void Save(const Quaternion& v, nlohmann::json& j, SaveContext&) { j = {v.x, v.y, v.z, v.w}; }
  static void Load(Quaternion& v, const nlohmann::json& j, LoadContext& ctx) {
    float f[4];
    size_t n = 0;
    if (!detail::ReadFloats(j, f, 3, 4, &n)) return ctx.Error("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    // The count alone decides the meaning: [0, 90, 0] goes to Euler, while [0, 0, 0, 2] is taken
    // as a quaternion and scaled to unit length, giving [0, 0, 0, 1].
    v = n == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
  }
  static void Copy(const Quaternion& s, Quaternion& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  static void Save(const Color& v, nlohmann::json& j, SaveContext&) { j = {v.r, v.g, v.b, v.a}; }
  static void Load(Color& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
      if (!detail::ParseHexColor(j.get<std::string>(), v)) ctx.Error("expected a colour like \"#RRGGBB\"");
      return;
    }
    float f[4] = {0, 0, 0, 1};
    size_t n = 0;
    if (!detail::ReadFloats(j, f, 3, 4, &n)) return ctx.Error("expected [r, g, b, a]");
    // Without a fourth number the colour is opaque: [1, 0, 0] loads as (1, 0, 0, 1).
    v = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
  }
  static void Copy(const Color& s, Color& d, CopyContext&) { d = s; }
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static void Save(const std::vector<V>& v, nlohmann::json& j, SaveContext& ctx) {
    // Made an array before anything is added, so an empty list is saved as [] and not as null,
    // which Load would refuse.
    j = nlohmann::json::array();
    for (const V& e : v) {
      nlohmann::json x;
      FieldCodec<V>::Save(e, x, ctx);
      j.push_back(std::move(x));
    }
  }
  static void Load(std::vector<V>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected a list");
    // Clearing first makes every element start from its default instead of an old value. With
    // integers, [1, "x", 3] loads as 1, 0, 3 and one error: a bad element keeps its place, and the
    // others keep their indices.
    v.clear();
    v.resize(j.size());
    if constexpr (std::is_same_v<V, bool>) {
      // std::vector<bool> hands out proxies, not bool&: each value goes through a plain bool.
      for (size_t i = 0; i < j.size(); ++i) {
        bool b = false;
        FieldCodec<bool>::Load(b, j[i], ctx);
        v[i] = b;
      }
    } else {
      // Elements may defer (references): each keeps its own slot, and the list is not resized again.
      for (size_t i = 0; i < j.size(); ++i) FieldCodec<V>::Load(v[i], j[i], ctx);
    }
  }
  static void Copy(const std::vector<V>& s, std::vector<V>& d, CopyContext& ctx) {
    if constexpr (std::is_same_v<V, bool>) {
      d = s;
    } else {
      // Elements are copied through their codec, not by assigning the whole list, so that
      // references in it are redirected to the copies.
      d.clear();
      d.resize(s.size());
      for (size_t i = 0; i < s.size(); ++i) FieldCodec<V>::Copy(s[i], d[i], ctx);
    }
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  // Paths lead to objects, so a component or transform is located by the object it belongs to.
  static const Object* OwnerOf(const T* t) {
    if constexpr (std::is_same_v<T, Object>) return t;
    else return &t->GetObject();
  }
  static void Save(const Ref<T>& v, nlohmann::json& j, SaveContext& ctx) {
    const T* t = v.Get();
    if (!t) { j = nullptr; return; }
    std::string path = PathFromRoot(ctx.Root, OwnerOf(t));
    // An empty path means the target is outside the saved tree. The root itself gives "." and so
    // is not mistaken for this case.
    if (path.empty()) { j = nullptr; return; }
    if constexpr (std::is_base_of_v<Component, T>) {
      // The index counts only the components GetComponents<T> returns for this object, and is
      // written only when above zero: the first gives "Body", the second "Body#1". Load counts in
      // the same list, so both must use the same T and order.
      auto all = t->GetObject().template GetComponents<T>();
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == t && i > 0) path += "#" + std::to_string(i);
    }
    j = path;
  }
  static void Load(Ref<T>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) { v.Reset(); return; }
    if (!j.is_string()) return ctx.Error("expected a path or null");
    std::string path = j.get<std::string>();
    // The closure writes through this address later, so the component, and the list if the
    // reference is in one, must not be moved or resized before then.
    Ref<T>* slot = &v;
    // Copied now, because ctx.Where will describe another value by the time the closure runs.
    std::string where = ctx.Where;
    LoadContext* c = &ctx;
    ctx.Deferred.push_back([slot, path, where, c] {
      std::string obj_path = path;
      size_t index = 0;
      // "Body#1" splits into the path "Body" and index 1. With no '#', or no digits after it, the
      // index is 0, the first component.
      if (auto hash = path.find('#'); hash != std::string::npos) {
        obj_path = path.substr(0, hash);
        index = size_t(std::strtoul(path.c_str() + hash + 1, nullptr, 10));
      }
      Object* o = ResolvePath(c->Root, obj_path);
      T* target = nullptr;
      if (o) {
        if constexpr (std::is_same_v<T, Object>) target = o;
        else if constexpr (std::is_same_v<T, Transform>) target = &o->GetTransform();
        else {
          auto all = o->GetComponents<T>();
          // An index past the end leaves target null and is reported below like a missing object.
          if (index < all.size()) target = all[index];
        }
      }
      if (!target) {
        // Built by hand with the saved location, since Error would add the context's current one.
        // The reference keeps the value it had.
        c->Errors.push_back(c->Document + ": reference \"" + path + "\" not found at " + where);
        return;
      }
      *slot = Ref<T>(target);
    });
  }
  // A reference to something that was copied along moves to its copy; one to anything else keeps
  // its target, so original and copy then share it.
  static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& ctx) {
    T* t = s.Get();
    if (!t) { d.Reset(); return; }
    if constexpr (std::is_same_v<T, Object>) {
      auto it = ctx.Objects.find(t);
      d = Ref<T>(it != ctx.Objects.end() ? it->second : t);
    } else if constexpr (std::is_same_v<T, Transform>) {
      // Transforms have no map of their own: the owning object is looked up, and its copy supplies
      // the transform.
      auto it = ctx.Objects.find(&t->GetObject());
      d = Ref<T>(it != ctx.Objects.end() ? &it->second->GetTransform() : t);
    } else {
      auto it = ctx.Components.find(t);
      // The downcast relies on each mapped copy having the same type as its original.
      d = Ref<T>(it != ctx.Components.end() ? static_cast<T*>(it->second) : t);
    }
  }
};

template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static void Save(const std::shared_ptr<T>& v, nlohmann::json& j, SaveContext&) {
    std::string name = v ? AssetTable::NameOf(v.get()) : std::string();
    // A missing asset and one without a name are both saved as null.
    if (name.empty()) j = nullptr; else j = name;
  }
  static void Load(std::shared_ptr<T>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) { v.reset(); return; }
    if (!j.is_string()) return ctx.Error("expected an asset name or null");
    std::string name = j.get<std::string>();
    std::shared_ptr<void> found;
    // The resolver is optional, and calling an empty std::function would throw. Asking it first
    // lets a document's own asset win over one of the same name in the table.
    if (ctx.LocalAssets) found = ctx.LocalAssets(typeid(T), name);
    if (!found) found = AssetTable::FindErased(typeid(T), name);
    if (!found) return ctx.Error("asset \"" + name + "\" not found");
    // Save finds an asset's name from its pointer, so the name that led to it is recorded here.
    AssetTable::NameAsset(found.get(), name);
    // The void pointer carries no type, so this cast is correct only if the lookup returned an
    // object of the type it was asked for.
    v = std::static_pointer_cast<T>(found);
  }
  static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, CopyContext&) { d = s; }
};

template <class V>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
// A list of references is loaded late too (into its elements' own slots).
template <class T>
struct IsRef<std::vector<T>> : IsRef<T> {};

// Builds a TypeInfo; see BRANNOC_REGISTER_COMPONENT in component.h.
template <class T>
class TypeBuilder {
 public:
  static const TypeInfo& Register(const char* name, void (*describe)(TypeBuilder<T>&)) {
    TypeInfo& info = TypeRegistry::Add(name, typeid(T));
    // make_shared also sets up the weak reference inside enable_shared_from_this, which delayed
    // calls rely on to reach their target. T must be default constructible.
    info.create_ = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
    // If neither T nor a class between it and Component declares Update, &T::Update has the type
    // of Component's own member pointer. Any override changes that type, so this is known without
    // creating an instance.
    info.HasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    info.HasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    info.HasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    TypeBuilder<T> b(info);
    describe(b);
    return info;
  }

  // C may be a base of T, because a pointer to an inherited member has the type of the class that
  // declares it.
  template <class V, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Field(const char* name, V C::*member) {
    FieldInfo f;
    f.Name = name;
    f.Type = typeid(V);
    // out is untyped: the caller must pass a V, as f.Type tells, and a component that really is a
    // T, since neither cast is checked.
    f.Read = [member](const Component& c, void* out) { *static_cast<V*>(out) = static_cast<const T&>(c).*member; };
    f.Write = [member](Component& c, const void* in) { static_cast<T&>(c).*member = *static_cast<const V*>(in); };
    f.Copy = [member](const Component& s, Component& d, CopyContext& ctx) {
      FieldCodec<V>::Copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, ctx);
    };
    f.Save = [member](const Component& c, nlohmann::json& j, SaveContext& ctx) {
      FieldCodec<V>::Save(static_cast<const T&>(c).*member, j, ctx);
    };
    f.Load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      FieldCodec<V>::Load(static_cast<T&>(c).*member, j, ctx);
    };
    Add(std::move(f));
    return *this;
  }

  // A value reached through a getter and a setter (the setter's side effects run on load and copy).
  template <class V, class C, class S>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Property(const char* name, V (C::*getter)() const, void (C::*setter)(S)) {
    using Plain = std::remove_cvref_t<V>;
    // Load decodes into a local variable, and a deferred reference would write to it after it had
    // gone.
    static_assert(!IsRef<Plain>::value, "references are loaded late: register them with Field, not Property");
    FieldInfo f;
    f.Name = name;
    f.Type = typeid(Plain);
    f.Read = [getter](const Component& c, void* out) { *static_cast<Plain*>(out) = (static_cast<const T&>(c).*getter)(); };
    f.Write = [setter](Component& c, const void* in) { (static_cast<T&>(c).*setter)(*static_cast<const Plain*>(in)); };
    // A getter and setter offer no field to write into, so the value is copied into a local, with
    // the codec's usual rules, and then handed to the setter.
    f.Copy = [getter, setter](const Component& s, Component& d, CopyContext& ctx) {
      Plain v{};
      FieldCodec<Plain>::Copy((static_cast<const T&>(s).*getter)(), v, ctx);
      (static_cast<T&>(d).*setter)(v);
    };
    f.Save = [getter](const Component& c, nlohmann::json& j, SaveContext& ctx) {
      FieldCodec<Plain>::Save((static_cast<const T&>(c).*getter)(), j, ctx);
    };
    f.Load = [setter](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      Plain v{};
      FieldCodec<Plain>::Load(v, j, ctx);
      (static_cast<T&>(c).*setter)(v);
    };
    Add(std::move(f));
    return *this;
  }

  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Method(const char* name, void (C::*method)()) {
    // Registering a name again replaces the earlier method.
    info_.methods_[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

 private:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  void Add(FieldInfo f) {
    // A repeated name replaces the earlier field where it stands, so the order holds: registering
    // A, B and then a new A leaves the new A, then B.
    for (auto& existing : info_.fields_)
      if (existing.Name == f.Name) { existing = std::move(f); return; }
    info_.fields_.push_back(std::move(f));
  }
  TypeInfo& info_;
};

}  // namespace engine
