/*
 * Hangs coloured built-in meshes on the rig's joints and sets up the floor, camera and light
 * around it. DressHumanoid looks each part up by path, so it needs the finished hierarchy from
 * BuildHumanoid; BuildStage does not depend on the rig.
 */
#include "rig_visuals.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"

namespace rig {

using namespace engine;

namespace {

// A leg's capsule, scaled 0.24 in y, is 0.48 long; centred at -0.22 it reaches from 0.02 to -0.46,
// just covering the shin's joint at -0.45.
struct Shape {
  const char* part;
  const char* mesh;   // a built-in mesh
  Vector3 offset;     // the shape's centre from the part's joint
  Vector3 scale;
  Color color;
};

// These three also select the material in DressHumanoid, so kShapes must use them and not mix its
// own colours.
const Color kSkin = Color::FromBytes(0xE8, 0xB8, 0x90);
const Color kShirt = Color::FromBytes(0x2E, 0x86, 0xC1);
const Color kTrousers = Color::FromBytes(0x34, 0x3A, 0x52);

// Capsules are 2 units tall and 1 wide; the scales below size each limb.
const Shape kShapes[11] = {
    {"Pelvis", "Cube", {0, 0, 0}, {0.36f, 0.2f, 0.22f}, kTrousers},
    {"Pelvis/Spine", "Cube", {0, 0.25f, 0}, {0.46f, 0.5f, 0.26f}, kShirt},
    {"Pelvis/Spine/Head", "Sphere", {0, 0.17f, 0}, {0.32f, 0.34f, 0.32f}, kSkin},
    {"Pelvis/Spine/ArmL", "Capsule", {0, -0.15f, 0}, {0.13f, 0.17f, 0.13f}, kShirt},
    {"Pelvis/Spine/ArmL/ForearmL", "Capsule", {0, -0.15f, 0}, {0.11f, 0.16f, 0.11f}, kSkin},
    {"Pelvis/Spine/ArmR", "Capsule", {0, -0.15f, 0}, {0.13f, 0.17f, 0.13f}, kShirt},
    {"Pelvis/Spine/ArmR/ForearmR", "Capsule", {0, -0.15f, 0}, {0.11f, 0.16f, 0.11f}, kSkin},
    {"Pelvis/LegL", "Capsule", {0, -0.22f, 0}, {0.16f, 0.24f, 0.16f}, kTrousers},
    {"Pelvis/LegL/ShinL", "Capsule", {0, -0.22f, 0}, {0.14f, 0.24f, 0.14f}, kTrousers},
    {"Pelvis/LegR", "Capsule", {0, -0.22f, 0}, {0.16f, 0.24f, 0.16f}, kTrousers},
    {"Pelvis/LegR/ShinR", "Capsule", {0, -0.22f, 0}, {0.14f, 0.24f, 0.14f}, kTrousers},
};

std::shared_ptr<Material> Lit(const char* name, Color color) {
  auto m = Material::Create("Lit", name);
  m->SetColor("_BaseColor", color);
  return m;
}

}  // namespace

void DressHumanoid(Object* rig) {
  auto skin = Lit("RigSkin", kSkin), shirt = Lit("RigShirt", kShirt), trousers = Lit("RigTrousers", kTrousers);
  for (const Shape& s : kShapes) {
    Transform* part = rig->GetTransform().Find(s.part);
    // A path that is not found costs only that one shape.
    if (!part) continue;
    // The scale goes on a child of its own, since scaling the part would also squash the joints
    // below it, such as the forearm under the arm.
    Object* shape = Object::Create("Shape", part);
    shape->GetTransform().SetLocalPosition(s.offset);
    shape->GetTransform().SetLocalScale(s.scale);
    auto* r = shape->AddComponent<MeshRenderer>();
    r->MeshAsset = Mesh::Builtin(s.mesh);
    // Whatever is neither skin nor shirt gets the trousers' material, so a fourth colour needs a
    // material and a case here.
    r->SetSharedMaterial(s.color == kSkin ? skin : s.color == kShirt ? shirt : trousers);
  }
}

void BuildStage() {
  Object* floor = Object::Create("Floor");
  auto* fr = floor->AddComponent<MeshRenderer>();
  fr->MeshAsset = Mesh::Builtin("Plane");
  fr->SetSharedMaterial(Lit("Floor", Color::FromBytes(0x9A, 0xA5, 0x8C)));

  Object* cam = Object::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetLocalPosition({0, 1.5f, -5.5f});
  // Tilted down 8 degrees from 1.5 up and 5.5 away, the view centres about 0.73 above the floor at
  // the rig.
  cam->GetTransform().SetLocalEulerAngles({8, 0, 0});
  auto* camera = cam->AddComponent<Camera>();
  camera->FieldOfView = 50;
  camera->BackgroundColor = Color::FromBytes(0xC8, 0xDC, 0xEE);

  Object* sun = Object::Create("Sun");
  sun->GetTransform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();
}

}  // namespace rig
