/*
 * Simulates particles in steps: the live ones age and move, new ones are emitted, then the bounds
 * are rebuilt. Update passes the frame time to Simulate, which cuts it at cycle ends and hands the
 * pieces to EmitBetween. That works out how many particles the rate and bursts owe, and Emit
 * creates them through EmitOne. Random values all come from Next01, so the order of its calls
 * decides what a given Seed produces.
 */
#include "engine/render/particle_system.h"

#include <cmath>

#include "engine/render/gradient_codecs.h"
#include "engine/render/render_world.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace engine {

template <>
struct FieldCodec<ParticleBurst> {
  static void Save(const ParticleBurst& v, nlohmann::json& j, SaveContext&) {
    j = {{"Time", v.Time}, {"MinCount", v.MinCount}, {"MaxCount", v.MaxCount}, {"Cycles", v.Cycles}, {"Interval", v.Interval}};
  }
  // Fills a local burst first, so an error leaves v as it was. Keys that are absent take the
  // defaults of ParticleBurst.
  static void Load(ParticleBurst& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a burst {\"Time\": ..., \"MinCount\": ..., \"MaxCount\": ...}");
    ParticleBurst b;
    auto number = [&](const char* key, auto& out) {
      auto it = j.find(key);
      if (it == j.end()) return true;
      if (!it->is_number()) return false;
      out = it->get<std::remove_reference_t<decltype(out)>>();
      return true;
    };
    if (!number("Time", b.Time) || !number("MinCount", b.MinCount) || !number("MaxCount", b.MaxCount) ||
        !number("Cycles", b.Cycles) || !number("Interval", b.Interval))
      return ctx.Error("a burst's values must be numbers");
    // "Count" is a short form that overrides both limits: {"Count": 30} always emits 30. Save
    // writes the two limits instead.
    if (j.contains("Count") && j["Count"].is_number_integer()) b.MinCount = b.MaxCount = j["Count"].get<int>();
    v = b;
  }
  static void Copy(const ParticleBurst& s, ParticleBurst& d, CopyContext&) { d = s; }
};

BRANNOC_REGISTER_COMPONENT(ParticleSystem) {
  r.Field("Duration", &ParticleSystem::Duration);
  r.Field("Looping", &ParticleSystem::Looping);
  r.Field("PlayOnAwake", &ParticleSystem::PlayOnAwake);
  r.Field("StartDelay", &ParticleSystem::StartDelay);
  r.Field("StartLifetime", &ParticleSystem::StartLifetime);
  r.Field("StartSpeed", &ParticleSystem::StartSpeed);
  r.Field("StartSize", &ParticleSystem::StartSize);
  r.Field("StartColor", &ParticleSystem::StartColor);
  r.Field("GravityModifier", &ParticleSystem::GravityModifier);
  r.Field("SimulationSpace", &ParticleSystem::Space);
  r.Field("MaxParticles", &ParticleSystem::MaxParticles);
  r.Field("Seed", &ParticleSystem::Seed);
  r.Field("RateOverTime", &ParticleSystem::RateOverTime);
  r.Field("Bursts", &ParticleSystem::Bursts);
  r.Field("Shape", &ParticleSystem::Shape);
  r.Field("ShapeRadius", &ParticleSystem::ShapeRadius);
  r.Field("ShapeAngle", &ParticleSystem::ShapeAngle);
  r.Field("ShapeBoxSize", &ParticleSystem::ShapeBoxSize);
  r.Field("ColorOverLifetime", &ParticleSystem::ColorOverLifetime);
  r.Field("SizeOverLifetime", &ParticleSystem::SizeOverLifetime);
  r.Field("Material", &ParticleSystem::SharedMaterial);
  r.Field("SortingOrder", &ParticleSystem::SortingOrder);
  r.Method("Play", &ParticleSystem::Play);
  r.Method("Clear", &ParticleSystem::Clear);
}

namespace {
constexpr Vector3 kGravity{0, -9.81f, 0};
// A longer frame than this is simulated in pieces, so bursts of short loops are not lost.
constexpr int kMaxCyclesPerStep = 64;
uint64_t g_next_seed = 0x9E3779B97F4A7C15ull;
}  // namespace

void ParticleSystem::OnEnable() {
  RenderWorld::Get().Particles.Add(this);
  if (PlayOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  RenderWorld::Get().Particles.Remove(this);
  // A pooled effect starts afresh when it is handed out again.
  Stop(ParticleStopBehavior::STOP_EMITTING_AND_CLEAR);
}

void ParticleSystem::Update() {
  // Particles still in flight after Stop, or made by Emit without Play, keep moving until they
  // die.
  if (playing_ || !particles_.empty()) Simulate(Time::DeltaTime());
}

float ParticleSystem::Next01() {
  // Zero marks a generator not yet seeded. Seeding happens at the first draw, so later changes to
  // Seed have no effect, and a second Play continues the sequence.
  if (rng_ == 0) rng_ = Seed != 0 ? Seed : (g_next_seed += 0x9E3779B97F4A7C15ull);
  // splitmix64
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 24 bits, which a float holds exactly, so the largest result stays below 1.
  return float(z >> 40) / float(1ull << 24);  // [0, 1)
}

void ParticleSystem::Play() {
  // Playing again midway changes nothing; a restart needs Stop first. Live particles are kept
  // either way.
  if (playing_) return;
  playing_ = true;
  time_ = 0;
  rate_accumulator_ = 0;
  emitted_ = 0;
  delay_left_ = std::max(0.0f, StartDelay.Lerp(Next01()));
}

void ParticleSystem::Stop(ParticleStopBehavior behavior) {
  playing_ = false;
  if (behavior == ParticleStopBehavior::STOP_EMITTING_AND_CLEAR) particles_.clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // Tested before any draw, so a refused particle uses up no random numbers and is not counted in
  // emitted_.
  if (int(particles_.size()) >= std::max(MaxParticles, 0)) return;
  Vector3 pos, dir;
  auto random_direction = [&] {
    // A uniform z with a uniform angle spreads directions evenly over the sphere. For z = 0.6, s
    // is 0.8, which keeps the length at 1.
    float z = Next01() * 2 - 1, phi = Next01() * 2 * Mathf::PI, s = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vector3{s * std::cos(phi), s * std::sin(phi), z};
  };
  switch (Shape) {
    case ParticleShape::POINT:
      dir = random_direction();
      break;
    case ParticleShape::SPHERE:
    case ParticleShape::HEMISPHERE:
      dir = random_direction();
      if (Shape == ParticleShape::HEMISPHERE) dir.z = std::fabs(dir.z);
      // The cube root fills the ball evenly: half the radius holds an eighth of the volume, and a
      // draw of 0.125 lands at 0.5.
      pos = dir * (ShapeRadius * std::cbrt(Next01()));
      break;
    case ParticleShape::CONE: {
      // A point on the base disc; the farther out, the more the direction leans outwards.
      float u = std::sqrt(Next01()), phi = Next01() * 2 * Mathf::PI;
      float c = std::cos(phi), s = std::sin(phi);
      pos = {c * u * ShapeRadius, s * u * ShapeRadius, 0};
      float lean = Mathf::Clamp(ShapeAngle, 0.0f, 90.0f) * Mathf::Deg2Rad * u;
      dir = {std::sin(lean) * c, std::sin(lean) * s, std::cos(lean)};
      break;
    }
    case ParticleShape::BOX:
      pos = {(Next01() - 0.5f) * ShapeBoxSize.x, (Next01() - 0.5f) * ShapeBoxSize.y, (Next01() - 0.5f) * ShapeBoxSize.z};
      dir = Vector3::Forward();
      break;
  }
  Particle p;
  float speed = StartSpeed.Lerp(Next01());
  // World particles take the transform once, at birth, and do not follow the object later; local
  // ones are converted by SimulationToWorld.
  if (Space == SimulationSpace::WORLD) {
    const Transform& t = GetTransform();
    p.Position = t.TransformPoint(pos);
    p.Velocity = t.TransformDirection(dir) * speed;
  } else {
    p.Position = pos;
    p.Velocity = dir * speed;
  }
  // The lower limit keeps Age / Lifetime in Simulate from dividing by zero.
  p.Lifetime = std::max(StartLifetime.Lerp(Next01()), 1e-4f);
  p.StartSize = p.Size = StartSize.Lerp(Next01());
  p.StartColor = StartColor.Lerp(Next01());
  p.Color = ColorOverLifetime.Empty() ? p.StartColor : p.StartColor * ColorOverLifetime.Evaluate(0);
  if (!SizeOverLifetime.Empty()) p.Size = p.StartSize * SizeOverLifetime.Evaluate(0);
  particles_.push_back(p);
  ++emitted_;
}

void ParticleSystem::EmitBetween(float from, float to) {
  if (to <= from) return;
  // Fractions carry over: at 10 per second, a step of 0.25 s owes 2.5, emits 2 and keeps 0.5, so
  // the next such step emits 3.
  rate_accumulator_ += std::max(RateOverTime, 0.0f) * (to - from);
  // A tiny allowance keeps 60 steps of 1/60 s at 10 per second from making 9.
  int n = int(std::floor(rate_accumulator_ + 1e-4f));
  if (n > 0) {
    rate_accumulator_ = std::max(0.0f, rate_accumulator_ - float(n));
    Emit(n);
  }
  for (const ParticleBurst& b : Bursts) {
    for (int c = 0; c < std::max(b.Cycles, 1); ++c) {
      float t = b.Time + float(c) * std::max(b.Interval, 0.0f);
      // The end is excluded, so a burst lying exactly between two steps fires in the later one and
      // not twice.
      if (t >= from && t < to) {
        int lo = std::min(b.MinCount, b.MaxCount), hi = std::max(b.MinCount, b.MaxCount);
        // For 2 to 5 the draw is scaled by 4 and cut to 0..3, giving each count the same share.
        // The min below guards against rounding up past hi.
        int count = lo + int(Next01() * float(hi - lo + 1));
        Emit(std::min(count, hi));
      }
    }
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Existing particles age and move; the dead go.
  Vector3 gravity = kGravity * GravityModifier;
  // Gravity is a world direction, so local particles need it turned into the object's frame to
  // fall downwards when the object is rotated.
  if (Space == SimulationSpace::LOCAL && GravityModifier != 0) gravity = GetTransform().InverseTransformDirection(gravity);
  const bool color_over_life = !ColorOverLifetime.Empty(), size_over_life = !SizeOverLifetime.Empty();
  size_t alive = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.Age += dt;
    if (p.Age >= p.Lifetime) continue;
    p.Velocity += gravity * dt;
    p.Position += p.Velocity * dt;
    float t = p.Age / p.Lifetime;
    if (color_over_life) p.Color = p.StartColor * ColorOverLifetime.Evaluate(t);
    if (size_over_life) p.Size = p.StartSize * SizeOverLifetime.Evaluate(t);
    // Survivors slide down over the dead in the same array; alive never passes i, so nothing
    // unread is overwritten.
    particles_[alive++] = p;
  }
  particles_.resize(alive);

  if (playing_) {
    float d = dt;
    if (delay_left_ > 0) {
      // A step that outlasts the delay uses its rest: with 0.04 s left, a step of 0.1 s emits for
      // 0.06 s.
      float used = std::min(d, delay_left_);
      delay_left_ -= used;
      d -= used;
    }
    const float duration = std::max(Duration, 0.01f);
    if (delay_left_ <= 0) {
      if (Looping) {
        // At time 4.9 of a 5 s cycle, a step of 0.3 s emits for 4.9 to 5 and then for 0 to 0.2.
        // Time left after the cycle limit is dropped, which bounds the work of one call.
        for (int cycles = 0; d > 0 && cycles < kMaxCyclesPerStep; ++cycles) {
          float room = duration - time_;
          if (d < room) {
            EmitBetween(time_, time_ + d);
            time_ += d;
            d = 0;
          } else {
            EmitBetween(time_, duration);
            time_ = 0;
            d -= room;
          }
        }
      } else if (time_ < duration && d > 0) {
        float step = std::min(d, duration - time_);
        EmitBetween(time_, time_ + step);
        time_ += step;
      }
    }
    // Tested after emission, so particles born in this step still keep the system playing.
    if (!Looping && time_ >= duration && particles_.empty()) playing_ = false;
  }

  // Bounds in world space, for culling and sorting.
  if (particles_.empty()) {
    bounds_ = {GetTransform().Position(), {}};
  } else {
    float max_size = 0;
    Bounds b{particles_[0].Position, {}};
    for (const Particle& p : particles_) {
      b.Encapsulate(p.Position);
      max_size = std::max(max_size, p.Size);
    }
    // Positions are centres, so half the largest size is added to cover the billboards' extent.
    // This precedes the transform, so local sizes are scaled with the object.
    b.Extents += Vector3{max_size, max_size, max_size} * 0.5f;
    bounds_ = Space == SimulationSpace::WORLD ? b : b.Transformed(SimulationToWorld());
  }
}

Matrix4x4 ParticleSystem::SimulationToWorld() const {
  return Space == SimulationSpace::WORLD ? Matrix4x4::Identity() : GetTransform().LocalToWorldMatrix();
}

// Returns the result of the last Simulate; moving the object does not update it until the next
// step.
Bounds ParticleSystem::WorldBounds() const { return bounds_; }

}  // namespace engine
