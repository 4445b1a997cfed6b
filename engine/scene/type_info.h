// Component types and their registered fields and methods.
//
// Every concrete component names itself in its class and registers its serialisable fields and
// its methods callable by name in one place in its .cpp file:
//
//   // hero.h
//   class Hero : public engine::Component {
//     BRANNOC_COMPONENT(Hero)
//    public:
//     float MoveTime = 0.6f;
//     engine::Ref<engine::Transform> Body;
//     void Wave();
//   };
//
//   // hero.cpp (inside the same namespace as the class)
//   BRANNOC_REGISTER_COMPONENT(Hero) {
//     r.Field("MoveTime", &Hero::MoveTime);
//     r.Field("Body", &Hero::Body);
//     r.Method("Wave", &Hero::Wave);        // for Invoke("Wave", 1.5f) and animation events
//   }
//
// Field tables drive templates (JSON documents) and copying objects; the registry finds types by
// name for templates.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Component;
class Object;
struct CopyContext;
struct LoadContext;
struct SaveContext;

struct FieldInfo {
  std::string Name{};
  std::type_index Type = typeid(void);
  // Reads the value into `out`, which points at a value of `type`.
  std::function<void(const Component&, void* out)> Read;
  // Writes the value from `in`, which points at a value of `type`.
  std::function<void(Component&, const void* in)> Write;
  std::function<void(const Component& src, Component& dst, CopyContext&)> Copy;
  std::function<void(const Component&, nlohmann::json& out, SaveContext&)> Save;
  std::function<void(Component&, const nlohmann::json& in, LoadContext&)> Load;

  template <class V>
  bool Is() const { return Type == std::type_index(typeid(V)); }
  template <class V>
  V Get(const Component& c) const { V v{}; Read(c, &v); return v; }
  template <class V>
  void Set(Component& c, const V& v) const { Write(c, &v); }
};

class TypeInfo {
 public:
  const std::string& Name() const { return name_; }
  std::shared_ptr<Component> Create() const { return create_(); }
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;
  // A method registered under `name`, or null.
  const std::function<void(Component&)>* FindMethod(std::string_view name) const;
  std::type_index CppType() const { return cpp_type_; }

  bool HasUpdate = false, HasFixedUpdate = false, HasLateUpdate = false;

 private:
  template <class T>
  friend class TypeBuilder;
  friend class TypeRegistry;
  std::string name_;
  std::type_index cpp_type_ = typeid(void);
  std::function<std::shared_ptr<Component>()> create_;
  std::vector<FieldInfo> fields_;
  std::unordered_map<std::string, std::function<void(Component&)>> methods_;
};

class TypeRegistry {
 public:
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
  // Adds a new type; the name must be unique.
  static TypeInfo& Add(std::string name, std::type_index cpp_type);
};

}  // namespace engine
