/*
 * Gives the dash scene's colliders visible meshes, then adds a camera and a light. Sizes are read
 * back from the colliders, so BuildDashScene has to set those, and the hero's Body, before it
 * calls in here. The hero's Look and RagdollLooks are filled on the way, and ThrowRagdoll later
 * swaps one for the other.
 */
#include "dash_visuals.h"

#include "dash_scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"

namespace dash {

using namespace engine;

namespace {

std::shared_ptr<Material> Lit(const char* name, Color color) {
  auto m = Material::Create("Lit", name);
  m->SetColor("_BaseColor", color);
  return m;
}

// A child "Look" carrying a built-in mesh, so that the parent's colliders keep their own size.
Object* Dress(Object& o, const char* mesh, Vector3 center, Vector3 scale, Quaternion rotation,
              const std::shared_ptr<Material>& material) {
  // The pose is local to o, so the look follows its owner: the bar's mesh turns with the pivot.
  Object* look = Object::Create("Look", &o.GetTransform());
  look->GetTransform().SetLocalPosition(center);
  look->GetTransform().SetLocalRotation(rotation);
  look->GetTransform().SetLocalScale(scale);
  auto* r = look->AddComponent<MeshRenderer>();
  r->MeshAsset = Mesh::Builtin(mesh);
  r->SetSharedMaterial(material);
  return look;
}

// The built-in capsule is 1 across and 2 long along y.
Object* DressCapsule(Object& o, const CapsuleCollider& c, const std::shared_ptr<Material>& material) {
  // Half the height, because the mesh is already 2 long: the hero's radius 0.5 and height 2 give a
  // scale of {1, 1, 1}.
  float d = 2 * c.Radius(), h = c.Height() * 0.5f;
  // Turns the mesh's y axis onto the axis the collider lies along.
  Quaternion turn = c.Direction() == ColliderAxis::X   ? Quaternion::Euler(0, 0, 90)
                    : c.Direction() == ColliderAxis::Z ? Quaternion::Euler(90, 0, 0)
                                                       : Quaternion::Identity();
  return Dress(o, "Capsule", c.Center(), {d, h, d}, turn, material);
}

}  // namespace

void AddDashVisuals(Object& road, Object& bar, DashHero& hero) {
  auto asphalt = Lit("DashRoad", Color::FromBytes(0x5B, 0x63, 0x70));
  auto paint = Lit("DashBar", Color::FromBytes(0xE7, 0x4C, 0x3C));
  auto suit = Lit("DashHero", Color::FromBytes(0x2E, 0x86, 0xC1));
  auto limbs = Lit("DashRagdoll", Color::FromBytes(0xF3, 0x9C, 0x12));

  // Both boxes must exist by now, as their sizes become the scale; the road's is {6, 1, 90}.
  Dress(road, "Cube", {}, road.GetComponent<BoxCollider>()->Size(), Quaternion::Identity(), asphalt);
  Dress(bar, "Cube", {}, bar.GetComponent<BoxCollider>()->Size(), Quaternion::Identity(), paint);
  if (CapsuleCollider* body = hero.Body.Get()) hero.Look = DressCapsule(hero.GetObject(), *body, suit);
  // These colliders come from the ragdoll built in DashHero::Awake, so that has to have run; an
  // empty list leaves RagdollLooks empty.
  for (const Ref<CapsuleCollider>& c : hero.GetRagdoll().Colliders) {
    if (!c) continue;
    Object* look = DressCapsule(c->GetObject(), *c, limbs);
    look->SetActive(false);
    hero.RagdollLooks.push_back(look);
  }

  // Has no parent, so it stays put while the hero dashes away; it looks down about 8 degrees (3
  // units over 21).
  Object* cam = Object::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0, 4.5f, -9});
  cam->GetTransform().LookAt({0, 1.5f, 12});
  auto* camera = cam->AddComponent<Camera>();
  camera->FieldOfView = 55;
  camera->BackgroundColor = Color::FromBytes(0xC8, 0xDC, 0xEE);

  Object* sun = Object::Create("Sun");
  sun->GetTransform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();
}

}  // namespace dash
