/*
 * Builds the 3D sample's scene in code and holds the three components that keep it moving. Build
 * sets the global fog and light settings first, then creates the objects one after another,
 * attaching Spinner to the boxes, Orbiter to the ball and EffectToggles to the object that carries
 * the post-processing volume. From then on the components work frame by frame without further
 * calls: two move their own transforms by elapsed time, and the third flips effects in its
 * volume's profile on a key press. Register only hands Build to the SceneManager under the scene's
 * name.
 */
#include "samples/scene3d/scene3d_scene.h"

#include <cmath>

#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/volume.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

namespace scene3d {

using namespace engine;

BRANNOC_REGISTER_COMPONENT(Spinner) {
  r.Field("DegreesPerSecond", &Spinner::DegreesPerSecond);
  r.Field("Axis", &Spinner::Axis);
}

BRANNOC_REGISTER_COMPONENT(Orbiter) {
  r.Field("Centre", &Orbiter::Centre);
  r.Field("Radius", &Orbiter::Radius);
  r.Field("DegreesPerSecond", &Orbiter::DegreesPerSecond);
}

BRANNOC_REGISTER_COMPONENT(EffectToggles) {}

// The axis is taken in world space, so a tilted object still turns about the same fixed direction.
// Scaling by the frame time keeps the speed the same at any frame rate.
void Spinner::Update() { GetTransform().Rotate(Axis, DegreesPerSecond * Time::DeltaTime(), Space::WORLD); }

// The position is worked out afresh from the angle, so rounding errors do not push the ball off
// its path. The height runs at twice the angle, giving two rises and dips a turn: at 0 degrees the
// offset is (Radius, 0, 0), at 45 degrees the ball is 0.4 above Centre, at 135 degrees 0.4 below.
void Orbiter::Update() {
  angle_ += DegreesPerSecond * Time::DeltaTime();
  float a = angle_ * Mathf::Deg2Rad;
  GetTransform().SetPosition(Centre + Vector3{std::cos(a) * Radius, 0.4f * std::sin(2 * a), std::sin(a) * Radius});
}

// Looks for the Volume on its own object, so the two components must sit together; without a
// volume or a profile the keys do nothing.
void EffectToggles::Update() {
  auto* volume = GetComponent<Volume>();
  if (!volume || !volume->Profile) return;
  if (Input::GetKeyDown(KeyCode::V)) {
    if (auto* v = volume->Profile->TryGet<Vignette>()) {
      v->Active = !v->Active;
      Log::Info(std::string("Vignette ") + (v->Active ? "on" : "off"));
    }
  }
  if (Input::GetKeyDown(KeyCode::L)) {
    if (auto* l = volume->Profile->TryGet<LensDistortion>()) {
      l->Active = !l->Active;
      Log::Info(std::string("Lens distortion ") + (l->Active ? "on" : "off"));
    }
  }
}

namespace {

// Position and scale are local, so they count from `parent` when one is given. The renderer is
// returned so that callers can reach both its material and, through GetObject, the new object.
MeshRenderer* AddMesh(const char* name, const char* mesh, std::shared_ptr<Material> material, Vector3 position,
                      Vector3 scale, Transform* parent = nullptr) {
  Object* o = Object::Create(name, parent);
  o->GetTransform().SetLocalPosition(position);
  o->GetTransform().SetLocalScale(scale);
  auto* r = o->AddComponent<MeshRenderer>();
  r->MeshAsset = AssetTable::Find<Mesh>(mesh);
  r->SetSharedMaterial(std::move(material));
  return r;
}

}  // namespace

void Build() {
  RenderSettings& rs = RenderSettings::Get();
  rs.Fog = true;
  rs.Mode = FogMode::LINEAR;
  rs.FogColor = kFogColor;
  rs.FogStart = kFogStart;
  rs.FogEnd = kFogEnd;
  rs.AmbientColor = Color(0.38f, 0.40f, 0.46f);
  rs.ShadowPlaneY = 0;

  Object* cam_object = Object::Create("Main Camera");
  cam_object->SetTag("MainCamera");
  cam_object->GetTransform().SetPosition(kCameraPosition);
  cam_object->GetTransform().SetEulerAngles(kCameraEuler);
  auto* cam = cam_object->AddComponent<Camera>();
  cam->FieldOfView = kCameraFieldOfView;
  cam->NearClipPlane = 0.3f;
  cam->FarClipPlane = 200;
  // Same colour as the fog, so the far end of the road melts into the background with no visible
  // edge.
  cam->BackgroundColor = kFogColor;

  Object* sun = Object::Create("Sun");
  sun->GetTransform().SetEulerAngles({50, -30, 0});
  auto* light = sun->AddComponent<Light>();
  light->LightColor = Color(1, 0.96f, 0.88f);
  light->Intensity = 0.85f;

  // The road: a long plane with lane marks, fading into the fog towards the horizon.
  auto road = Material::Create("Lit", "Road");
  road->SetColor("_BaseColor", kRoadColor);
  // The plane is placed by its middle: z = -6 + 140 / 2 = 64. The divisions by 10 suit a mesh 10
  // units on a side, giving a scale of 0.6 by 14.
  AddMesh("Road", "Plane", road, {0, 0, kRoadStartZ + kRoadLength / 2}, {kRoadWidth / 10, 1, kRoadLength / 10});
  auto marks = Material::Create("Lit", "Lane marks");
  marks->SetColor("_BaseColor", Color(0.92f, 0.92f, 0.88f));
  // Marks sit at z = -4, 1, 6 and so on up to 131, a pair at each step, 2.2 long with gaps of 2.8.
  for (float z = kRoadStartZ + 2; z < kRoadStartZ + kRoadLength; z += 5) {
    AddMesh("Mark", "Cube", marks, {-kRoadWidth / 2 + 0.15f, 0.01f, z}, {0.12f, 0.02f, 2.2f});
    AddMesh("Mark", "Cube", marks, {kRoadWidth / 2 - 0.15f, 0.01f, z}, {0.12f, 0.02f, 2.2f});
  }

  // Spinning boxes, each with its own tint of one shared material, casting blob shadows.
  auto box_material = Material::Create("Lit", "Box");
  box_material->SetColor("_RimColor", Color(0.25f, 0.25f, 0.3f));
  box_material->SetFloat("_RimPower", 3);
  int index = 0;
  for (const BoxSpec& b : kBoxes) {
    MeshRenderer* r = AddMesh("Box", "Cube", box_material, b.position, {kBoxSize, kBoxSize, kBoxSize});
    // The tint is set through this renderer's GetMaterial, not on box_material, which the boxes
    // share.
    r->GetMaterial()->SetColor("_TintColor", b.color);
    r->CastShadow = true;
    auto* spin = r->GetObject().AddComponent<Spinner>();
    // Speeds come out as 40, 65, 90 and 115 degrees per second, so the boxes never turn in step.
    spin->DegreesPerSecond = 40.0f + 25.0f * float(index++);
  }

  // A burst of sparks every two seconds.
  Object* sparks = Object::Create("Sparks");
  sparks->GetTransform().SetPosition({-1.8f, 1.2f, 13.0f});
  sparks->GetTransform().SetEulerAngles({-90, 0, 0});  // the cone opens upwards
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->Duration = 2;
  ps->Looping = true;
  // No steady stream: sparks come from the burst alone. The longest life, 1.4 s, is shorter than
  // the 2 s loop, so one burst has died out before the next.
  ps->RateOverTime = 0;
  ps->Bursts = {{.Time = 0, .MinCount = 60, .MaxCount = 60}};
  ps->Shape = ParticleShape::CONE;
  ps->ShapeAngle = 35;
  ps->ShapeRadius = 0.2f;
  ps->StartSpeed = {2.5f, 5.0f};
  ps->StartLifetime = {0.8f, 1.4f};
  ps->StartSize = {0.15f, 0.3f};
  ps->StartColor = {Color(1, 0.85f, 0.3f), Color(1, 0.45f, 0.1f)};
  ps->GravityModifier = 0.6f;
  ps->Space = SimulationSpace::WORLD;
  ps->ColorOverLifetime = Gradient::TwoColors(Color::White(), Color(1, 1, 1, 0));
  ps->SizeOverLifetime = Curve::Linear(1, 0.3f);

  // A bright ball circling above the road, drawing a trail.
  auto ball_material = Material::Create("Unlit", "Ball");
  ball_material->SetColor("_Color", Color(0.55f, 0.95f, 1.0f));
  MeshRenderer* ball = AddMesh("Ball", "Sphere", ball_material, kOrbitCentre, {0.3f, 0.3f, 0.3f});
  auto* orbit = ball->GetObject().AddComponent<Orbiter>();
  orbit->Centre = kOrbitCentre;
  orbit->Radius = kOrbitRadius;
  auto* trail = ball->GetObject().AddComponent<TrailRenderer>();
  // At Orbiter's default 120 degrees per second, one second of trail covers a third of the circle.
  trail->TrailTime = 1.0f;
  trail->StartWidth = 0.3f;
  trail->EndWidth = 0;
  trail->StartColor = Color(0.55f, 0.95f, 1.0f, 0.9f);
  trail->EndColor = Color(0.2f, 0.4f, 1.0f, 0);
  trail->MinVertexDistance = 0.05f;

  // Post-processing, both effects off until switched on.
  auto profile = std::make_shared<VolumeProfile>();
  Vignette* vignette = profile->Add<Vignette>();
  vignette->VignetteColor = kVignetteColor;
  vignette->Intensity = kVignetteIntensity;
  vignette->Smoothness = 0.45f;
  // Switched off but still in the profile, because EffectToggles finds the effect there and flips
  // Active; it does not add a missing one.
  vignette->Active = false;
  LensDistortion* lens = profile->Add<LensDistortion>();
  lens->Intensity = kLensIntensity;
  lens->Active = false;
  Object* post = Object::Create("Post-processing");
  post->AddComponent<Volume>()->Profile = profile;
  post->AddComponent<EffectToggles>();
}

void Register() { SceneManager::Register(kSceneName, &Build); }

}  // namespace scene3d
