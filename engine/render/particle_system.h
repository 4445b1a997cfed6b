// Particle systems: emission over time and in bursts, simple motion, colour and size over life.
//
//   auto* ps = Object::Create("Sparks")->AddComponent<ParticleSystem>();   // plays on enable
//   ps->Looping = false;  ps->Duration = 1;  ps->RateOverTime = 0;
//   ps->Bursts = {{.Time = 0, .MinCount = 30, .MaxCount = 30}};
//   ps->StartSpeed = {2, 4};  ps->StartLifetime = 0.8f;  ps->GravityModifier = 1;
//   ps->ColorOverLifetime = Gradient::TwoColors(Color::White(), Color(1, 1, 1, 0));
//   ps->Play();  ps->Stop();  ps->IsPlaying();  ps->Duration;
//
// The simulation runs in Update with the scaled frame time, also in headless runs (which build
// the billboards too, and only skip drawing them). One cycle lasts Duration seconds; a looping system starts the next cycle at
// once, bursts included. A non-looping system stops emitting at the end of its cycle and stops
// playing when its last particle has died. Particles are billboards facing the camera, drawn with
// the "Default-Particle" material unless another is set. Each system draws its random numbers from
// its own generator (seeded by Seed, or by creation order when 0), so effects never disturb the
// game's random sequence.
//
// Template fields: the public fields below under their own names, plus "Material" and
// "SortingOrder". Bursts are written as [{"Time": 0, "MinCount": 30, "MaxCount": 30, "Cycles": 1,
// "Interval": 0.01}, ...].
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/gradient.h"
#include "engine/render/renderer.h"

namespace engine {

enum class SimulationSpace { LOCAL, WORLD };
enum class ParticleShape { POINT, SPHERE, HEMISPHERE, CONE, BOX };
enum class ParticleStopBehavior { STOP_EMITTING, STOP_EMITTING_AND_CLEAR };

struct ParticleBurst {
  float Time = 0;       // seconds into the cycle
  int MinCount = 10;    // particles drawn uniformly in [MinCount, MaxCount]
  int MaxCount = 10;
  int Cycles = 1;       // repetitions of the burst within a cycle
  float Interval = 0.01f;  // seconds between repetitions
  bool operator==(const ParticleBurst&) const = default;
};

struct Particle {
  Vector3 Position{};  // in the system's simulation space
  Vector3 Velocity{};
  engine::Color StartColor{}, Color{};
  float StartSize = 1, Size = 1;
  float Age = 0, Lifetime = 1;
};

class ParticleSystem : public Renderer {
  BRANNOC_COMPONENT(ParticleSystem)
 public:
  // Main module.
  float Duration = 5;
  bool Looping = true;
  bool PlayOnAwake = true;
  FloatRange StartDelay{0};
  FloatRange StartLifetime{5};
  FloatRange StartSpeed{5};
  FloatRange StartSize{1};
  ColorRange StartColor;
  float GravityModifier = 0;  // times (0, -9.81, 0)
  SimulationSpace Space = SimulationSpace::LOCAL;
  int MaxParticles = 1000;
  uint32_t Seed = 0;
  // Emission.
  float RateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> Bursts;
  // Shape: where particles start and which way they fly (local space; a cone opens along +z).
  ParticleShape Shape = ParticleShape::CONE;
  float ShapeRadius = 1;
  float ShapeAngle = 25;  // cone half-angle in degrees
  Vector3 ShapeBoxSize{1, 1, 1};
  // Over lifetime (normalised age 0..1); empty means no change.
  Gradient ColorOverLifetime;
  Curve SizeOverLifetime;

  void Play();
  void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::STOP_EMITTING);
  void Clear();
  // Emits `count` particles now (even when not playing).
  void Emit(int count);
  // Advances the simulation by `dt` seconds (Update does this every frame while playing or alive).
  void Simulate(float dt);

  bool IsPlaying() const { return playing_; }
  bool IsEmitting() const { return playing_ && delay_left_ <= 0 && (Looping || time_ < Duration); }
  bool IsStopped() const { return !playing_ && particles_.empty(); }
  // Playing or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  // Seconds into the current cycle.
  float PlaybackTime() const { return time_; }
  // Particles emitted since the last Play (or creation).
  int64_t EmittedCount() const { return emitted_; }

  Bounds WorldBounds() const override;
  // Converts the system's simulation space to world space.
  Matrix4x4 SimulationToWorld() const;

 protected:
  const char* DefaultMaterialName() const override { return "Default-Particle"; }

 private:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void EmitOne();
  float Next01();
  void EmitBetween(float from, float to);  // rate and bursts within one cycle's [from, to)

  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0;
  float delay_left_ = 0;
  float rate_accumulator_ = 0;
  int64_t emitted_ = 0;
  uint64_t rng_ = 0;
  Bounds bounds_;
};

}  // namespace engine
