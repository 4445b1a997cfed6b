// Templates: object trees described by JSON documents, copied into scenes.
//
//   auto t = Template::Parse(text, "Obstacle.json");   // Result<Template>: check t.Ok()
//   Object* o = Instantiate(t.Value(), parentTransform);
//
// A document is one object:
//   { "name": "Bar", "tag": "Obstacle", "active": true, "layer": 0,
//     "position": [0, 0, 28], "rotation": [0, 90, 0], "scale": [1, 1, 1],      (local pose)
//     "components": [ { "type": "Spinner", "enabled": true, "fields": { "Speed": 90,
//                       "Target": "Arm/Tip" } } ],                            (paths from the root)
//     "children": [ { "name": "Arm", ... } ] }
// Every key but "name" is optional. An unknown component type or field, or a reference that leads
// nowhere, is an error naming the document and the path to the value.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/asset_table.h"
#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

class Object;
class Transform;

class Template {
 public:
  Template() = default;
  static Result<Template> Parse(std::string_view json_text, std::string document_name,
                                AssetTable::Resolver local_assets = nullptr);
  static Result<Template> LoadFile(const std::string& path);
  // A snapshot of a live object (its registered fields), as a copy would take it.
  static Template FromObject(const Object& live);

  bool Valid() const { return bool(storage_); }
  const std::string& Name() const;
  // The stored tree: read it, never put it in a scene.
  const Object& Root() const;
  std::string ToJson(int indent = 2) const;

 private:
  struct Storage;
  std::shared_ptr<Storage> storage_;
};

Object* Instantiate(const Template& t, Transform* parent = nullptr);
Object* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

// The document of a live object tree.
std::string ObjectToJson(const Object& root, int indent = 2);

}  // namespace engine
