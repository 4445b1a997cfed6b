/*
 * Keeps one table of component types keyed by name and answers lookups of types, fields and
 * methods. Add stores an entry holding just a name and C++ type and returns a reference through
 * which the rest can be filled in; Find and All give out pointers to those same entries.
 */
#include <algorithm>
#include <cassert>
#include <map>

#include "engine/scene/type_info.h"

namespace engine {

namespace {
// Built on first use, so an Add made during another file's static initialisation finds the table
// ready.
std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>>& Types() {
  static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types;
  return types;
}
}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const auto& f : fields_)
    if (f.Name == name) return &f;
  return nullptr;
}

const std::function<void(Component&)>* TypeInfo::FindMethod(std::string_view name) const {
  auto it = methods_.find(std::string(name));
  return it == methods_.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : Types()) out.push_back(info.get());
  return out;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index cpp_type) {
  // The key is a copy, which leaves name intact to be moved below.
  auto& slot = Types()[name];
  // Two component types with one name would make templates ambiguous.
  assert(!slot && "component type registered twice under one name");
  slot = std::make_unique<TypeInfo>();
  slot->name_ = std::move(name);
  slot->cpp_type_ = cpp_type;
  return *slot;
}

}  // namespace engine
