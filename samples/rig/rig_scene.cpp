/*
 * Builds the rig scene: assets first, then the jointed figure, its stage and shapes, and last the
 * animator and driver. The animator sits on the root because clip paths start at "Pelvis", and the
 * driver shares that object because it finds the animator with GetComponent.
 */
#include "rig_scene.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "rig_assets.h"
#include "rig_driver.h"
#include "rig_visuals.h"

namespace rig {

using namespace engine;

const char* const kPartPaths[11] = {
    "Pelvis",           "Pelvis/Spine",      "Pelvis/Spine/Head", "Pelvis/Spine/ArmL",
    "Pelvis/Spine/ArmL/ForearmL", "Pelvis/Spine/ArmR", "Pelvis/Spine/ArmR/ForearmR", "Pelvis/LegL",
    "Pelvis/LegL/ShinL", "Pelvis/LegR", "Pelvis/LegR/ShinR"};

namespace {

// The paths repeat kPartPaths in the same order; a change to one list belongs in the other.
struct Part {
  const char* path;
  Vector3 joint;  // the joint's place in its parent
};

// Joints of a figure about 1.8 units tall standing on y = 0; limbs hang down from their joints.
constexpr Part kParts[11] = {
    {"Pelvis", {0, 1.0f, 0}},
    {"Pelvis/Spine", {0, 0.1f, 0}},
    {"Pelvis/Spine/Head", {0, 0.55f, 0}},
    {"Pelvis/Spine/ArmL", {-0.25f, 0.45f, 0}},
    {"Pelvis/Spine/ArmL/ForearmL", {0, -0.3f, 0}},
    {"Pelvis/Spine/ArmR", {0.25f, 0.45f, 0}},
    {"Pelvis/Spine/ArmR/ForearmR", {0, -0.3f, 0}},
    {"Pelvis/LegL", {-0.12f, -0.05f, 0}},
    {"Pelvis/LegL/ShinL", {0, -0.45f, 0}},
    {"Pelvis/LegR", {0.12f, -0.05f, 0}},
    {"Pelvis/LegR/ShinR", {0, -0.45f, 0}},
};

}  // namespace

Object* BuildHumanoid() {
  Object* root = Object::Create("Rig");
  for (const Part& part : kParts) {
    std::string path = part.path;
    size_t slash = path.rfind('/');
    // Splits off the last name: "Pelvis/Spine/Head" becomes "Head" under "Pelvis/Spine". The
    // parent is searched for among the objects made so far, so kParts must list parents before
    // their children.
    Transform* parent = slash == std::string::npos ? &root->GetTransform() : root->GetTransform().Find(path.substr(0, slash));
    Object* o = Object::Create(slash == std::string::npos ? path : path.substr(slash + 1), parent);
    o->GetTransform().SetLocalPosition(part.joint);
  }
  return root;
}

void BuildRigScene() {
  // Without its assets the scene stays empty.
  if (!RegisterRigAssets()) return;
  Object* rig = BuildHumanoid();
  // Its front towards the camera, which looks along +z from in front of it.
  rig->GetTransform().SetLocalEulerAngles({0, 180, 0});
  BuildStage();
  // Finds the parts by path, so the humanoid must be complete.
  DressHumanoid(rig);
  auto* animator = rig->AddComponent<Animator>();
  animator->Controller = AssetTable::Find<AnimatorController>("Rig");
  rig->AddComponent<RigDriver>();
  Log::Info("Rig: keys: SPACE jump, F fly, B bored, W win, R start over");
}

}  // namespace rig
