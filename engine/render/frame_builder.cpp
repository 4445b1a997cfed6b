/*
 * Turns the live render world into a DrawList by culling, sorting and generating geometry, one
 * camera at a time. Build settles the frame-wide values first, because the shadow code reads the
 * settings back from the list, then runs BuildCamera in depth order. BuildCamera sets the eye and
 * view axes that the Add methods read, gathers things in scratch lists, sorts them and copies the
 * order out as index ranges. Sprites, particles and trails append their geometry between BeginItem
 * and EndItem, and nothing else may append in between, since a range is measured by how far the
 * buffers grew.
 */
#include "engine/render/frame_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

// One plane of the view frustum: dot(n, p) + d >= 0 inside.
struct Plane {
  // Unit length except for a degenerate plane, so that dot(N, p) + D is a distance in world units.
  Vector3 N;
  float D;
};

// A point is inside the clip volume when -w <= x <= w, and likewise for y and z. With x = r0 . p
// and w = r3 . p, the left side becomes (r3 + r0) . p >= 0, so each plane is the last row plus or
// minus another row.
void FrustumPlanes(const Matrix4x4& m, Plane out[6]) {
  auto row = [&](int r) { return Vector4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    Vector3 n{p[i].x, p[i].y, p[i].z};
    // Dividing by the normal's length turns D into a world distance, which SphereVisible needs to
    // compare it with a radius. A zero normal keeps a divisor of 1 instead of dividing by zero.
    float len = n.Magnitude();
    if (len < 1e-12f) len = 1;
    out[i] = {n / len, p[i].w / len};
  }
}

// Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre 1.5 outside
// still passes and one 2.5 outside fails. A sphere beyond a corner of the frustum may pass though
// unseen, which costs a draw but loses nothing visible.
bool SphereVisible(const Plane planes[6], Vector3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (Vector3::Dot(planes[i].N, c) + planes[i].D < -r) return false;
  return true;
}

BlendMode BlendOf(const Material& m) {
  // The float property overrides the material's own blend mode, so an opaque material can still
  // come out additive.
  if (m.GetFloat("_Additive") > 0.5f) return BlendMode::ADDITIVE;
  return m.Blend();
}

// Transparent things never draw opaque.
BlendMode TransparentBlendOf(const Material& m) {
  const BlendMode b = BlendOf(m);
  return b == BlendMode::OPAQUE ? BlendMode::ALPHA : b;
}

// Sprite and interface shaders ignore the fog.
bool FogsOver(const Material& m) { return m.Shader() != ShaderKind::SPRITE && m.Shader() != ShaderKind::UI; }

// `blend` is BlendOf(m), which the caller has already read.
MeshDraw MeshDrawOf(const MeshRenderer& r, const Material& m, BlendMode blend) {
  MeshDraw d;
  d.Mesh = r.MeshAsset.get();
  d.Model = r.GetTransform().LocalToWorldMatrix();
  // The 3x3 part's cofactors: its determinant says whether the transform mirrors, and divided by
  // it they are the normal matrix (the inverse transpose), cheaper than inverting the 4x4.
  auto a = [&](int r, int c) { return d.Model.At(r, c); };
  const float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
              c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  const float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
  // A scale of (-1, 1, 1) gives a determinant of -1; the renderer then swaps the front face so
  // that culling keeps the outer side.
  d.Mirrored = det < 0;
  d.Lit = m.Shader() == ShaderKind::LIT;
  d.Fog = FogsOver(m);
  // An opaque material can still land in the transparent pass through its queue, and there it
  // blends by alpha. The opaque pass ignores this field.
  d.Blend = blend == BlendMode::OPAQUE ? BlendMode::ALPHA : blend;
  d.FogToBlack = blend == BlendMode::ADDITIVE;
  d.Color = m.CombinedColor();
  // A flattened transform has no inverse, so its normal matrix stays all zeros. Otherwise a scale
  // of (2, 1, 1) gives det 2 and c00 1, so normals shrink by 0.5 along x and remain perpendicular
  // to the stretched surface.
  if (d.Lit) {
    // Only the lit shader reads normals. By columns: entry (r, c) is cofactor (r, c) / det.
    if (std::fabs(det) >= 1e-20f) {
      const float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0),
                  c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1), c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1),
                  c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2), c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
      const float n3[9] = {c00 / det, c10 / det, c20 / det, c01 / det, c11 / det, c21 / det, c02 / det, c12 / det, c22 / det};
      std::copy(n3, n3 + 9, d.NormalMatrix);
    }
    d.Rim = m.GetColor("_RimColor");
    // Lifts a zero or negative power to 0.01, so the shader gets a positive value.
    d.RimPower = std::max(m.GetFloat("_RimPower"), 0.01f);
    d.Emission = m.GetColor("_EmissionColor");
  }
  d.Texture = m.MainTexture();
  return d;
}

}  // namespace

void FrameBuilder::Build(std::span<const std::pair<int, const UiBatch*>> ui, DrawList& out) {
  out.Clear();
  out.Ui = ui;
  out.Settings = RenderSettings::Get();
  out.Post = GatherPostEffects();

  // The brightest enabled directional light; without one, a dim light from above.
  const Light* best = nullptr;
  // Starting below zero lets a light of zero intensity win over no light at all: the scene then
  // goes unlit instead of getting the fallback. On equal power the earlier light stays, as with
  // white at intensity 1 and half grey at 2, both 3.
  float best_power = -1;
  for (const Light* l : RenderWorld::Get().Lights.Items()) {
    float power = l->Intensity * (l->LightColor.r + l->LightColor.g + l->LightColor.b);
    if (power > best_power) {
      best = l;
      best_power = power;
    }
  }
  if (best) {
    // Shading wants the vector towards the light, so the light's direction is reversed.
    out.ToLight = -best->Direction().Normalized();
    out.LightColor = best->LightColor * best->Intensity;
  } else {
    out.ToLight = Vector3{0.3f, 1, -0.4f}.Normalized();
    out.LightColor = Color(0.5f, 0.5f, 0.5f);
  }

  // Cameras in ascending depth, ties in the order they were enabled (an insertion sort: there are
  // few, and it needs no memory).
  const std::vector<Camera*>& enabled = RenderWorld::Get().Cameras.Items();
  // Sorts a copy, leaving the world's own list in the order the cameras were enabled.
  cameras_.assign(enabled.begin(), enabled.end());
  for (size_t i = 1; i < cameras_.size(); ++i)
    for (size_t j = i; j > 0 && cameras_[j]->Depth < cameras_[j - 1]->Depth; --j) std::swap(cameras_[j], cameras_[j - 1]);
  for (const Camera* cam : cameras_) BuildCamera(*cam, out);
}

void FrameBuilder::BuildCamera(const Camera& cam, DrawList& out) {
  CameraPass pass;
  pass.ClearFlags = cam.ClearFlags;
  pass.Background = cam.BackgroundColor;
  pass.ViewProj = cam.ViewProjectionMatrix();
  const Transform& ct = cam.GetTransform();
  // The eye and axes must be set before any Add method runs: EndItem measures distances from the
  // eye, trails turn towards it, and particles use the axes.
  eye_ = ct.Position();
  pass.Eye = eye_;
  view_forward_ = ct.Forward();
  cam_right_ = ct.Right();
  const Vector3 cam_up = ct.Up();
  Plane planes[6];
  FrustumPlanes(pass.ViewProj, planes);

  // These lists belong to one camera, while the lists in `out` keep growing over all cameras. That
  // is why each pass stores a first index and a count.
  transparent_.clear();
  opaque_.clear();
  shadows_.clear();
  const RenderWorld& world = RenderWorld::Get();
  for (MeshRenderer* r : world.Meshes.Items()) {
    if (!r->MeshAsset) continue;
    Bounds b = r->WorldBounds();
    // Taken before the culling test, because a caster outside the view can still throw a shadow
    // into it.
    if (r->CastShadow) shadows_.push_back(b);
    // The length of the half-extents is the radius of the sphere round the whole box: extents (3,
    // 4, 0) give 5.
    if (!SphereVisible(planes, b.Center, b.Extents.Magnitude())) continue;
    // A mesh without triangles casts its shadow but draws nothing.
    if (r->MeshAsset->Indices().empty() || r->MeshAsset->VertexCount() == 0) continue;
    const Material& m = r->DrawMaterial();
    const BlendMode blend = BlendOf(m);
    const uint32_t index = uint32_t(out.Meshes.size());
    // The draw is stored once per camera that sees the renderer; the opaque and transparent lists
    // refer to it by index.
    out.Meshes.push_back(MeshDrawOf(*r, m, blend));
    // The squared distance sorts in the same order as the distance and saves a square root.
    const float distance = (b.Center - eye_).SqrMagnitude();
    // A queue of 2500 or more puts even an opaque material among the sorted transparent things,
    // and so does the additive override.
    if (m.Blend() == BlendMode::OPAQUE && m.RenderQueue() < 2500 && blend == BlendMode::OPAQUE) {
      opaque_.emplace_back(index, distance);
    } else {
      SortedItem item;
      item.Queue = m.RenderQueue();
      item.SortingOrder = r->SortingOrder;
      item.Distance = distance;
      // std::sort does not keep equal items in order, so the running number settles ties. At the
      // same distance, meshes come before sprites, then particles, then trails.
      item.Sequence = transparent_.size();
      item.Draw = {true, index};
      transparent_.push_back(item);
    }
  }
  for (SpriteRenderer* s : world.Sprites.Items()) {
    Bounds b = s->WorldBounds();
    if (s->CastShadow) shadows_.push_back(b);
    if (SphereVisible(planes, b.Center, b.Extents.Magnitude())) AddSprite(*s, out);
  }
  for (ParticleSystem* ps : world.Particles.Items()) {
    Bounds b = ps->WorldBounds();
    if (SphereVisible(planes, b.Center, b.Extents.Magnitude())) AddParticles(*ps, cam_up, out);
  }
  for (TrailRenderer* t : world.Trails.Items()) {
    Bounds b = t->WorldBounds();
    if (SphereVisible(planes, b.Center, b.Extents.Magnitude())) AddTrail(*t, out);
  }

  // Shadows draw right after the opaque pass: one range ahead of every transparent thing.
  ColoredDraw shadow = BeginItem(DrawKind::SHADOW, out);
  for (const Bounds& b : shadows_) AddBlobShadow(b, out);
  // The shadow range is closed by hand instead of by EndItem, which would put it among the
  // transparent things to be sorted.
  shadow.IndexCount = uint32_t(out.Indices.size()) - shadow.FirstIndex;
  shadow.VertexCount = uint32_t(out.Vertices.size()) - shadow.FirstVertex;
  // Without any quad the pass keeps Shadow at -1 and no draw call is spent.
  if (shadow.IndexCount) {
    shadow.State.Texture = Material::Builtin("Default-Particle")->MainTexture();
    shadow.State.Blend = BlendMode::ALPHA;
    shadow.State.Fog = true;
    // The index is read before the push, so it names the element about to be added.
    pass.Shadow = int32_t(out.Colored.size());
    out.Colored.push_back(shadow);
  }

  // Opaque, front to back.
  std::sort(opaque_.begin(), opaque_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  pass.FirstOpaque = uint32_t(out.Opaque.size());
  pass.OpaqueCount = uint32_t(opaque_.size());
  for (const auto& [index, distance] : opaque_) out.Opaque.push_back(index);

  // Transparent: by queue, then sorting order, then back to front.
  std::sort(transparent_.begin(), transparent_.end(), [](const SortedItem& a, const SortedItem& b) {
    if (a.Queue != b.Queue) return a.Queue < b.Queue;
    if (a.SortingOrder != b.SortingOrder) return a.SortingOrder < b.SortingOrder;
    if (a.Distance != b.Distance) return a.Distance > b.Distance;
    return a.Sequence < b.Sequence;
  });
  pass.FirstTransparent = uint32_t(out.Transparent.size());
  pass.TransparentCount = uint32_t(transparent_.size());
  for (const SortedItem& item : transparent_) out.Transparent.push_back(item.Draw);
  out.Cameras.push_back(pass);
}

void FrameBuilder::AddQuad(const Vector3 corners[4], const Vector2 uvs[4], Color color, DrawList& out) {
  // Indices count from the start of the frame's vertex buffer, not from the draw's range. With 8
  // vertices already there, the quad adds 8, 9, 10 and 8, 10, 11.
  uint32_t base = uint32_t(out.Vertices.size());
  for (int i = 0; i < 4; ++i) out.Vertices.push_back({corners[i], uvs[i], color});
  out.Indices.insert(out.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

ColoredDraw FrameBuilder::BeginItem(DrawKind kind, const DrawList& out) {
  ColoredDraw d;
  d.Kind = kind;
  // The present ends of both buffers are where the new range starts; the counts stay 0 until it is
  // closed.
  d.FirstIndex = uint32_t(out.Indices.size());
  d.FirstVertex = uint32_t(out.Vertices.size());
  return d;
}

void FrameBuilder::EndItem(ColoredDraw draw, int sorting_order, int queue, Vector3 centre, DrawList& out) {
  draw.IndexCount = uint32_t(out.Indices.size()) - draw.FirstIndex;
  draw.VertexCount = uint32_t(out.Vertices.size()) - draw.FirstVertex;
  // An empty range is dropped, so it costs neither a draw call nor a place in the sort.
  if (draw.IndexCount == 0) return;
  SortedItem item;
  item.Queue = queue;
  item.SortingOrder = sorting_order;
  // The whole range is ordered by this one centre, so two overlapping particle systems are drawn
  // one after the other, not mixed particle by particle.
  item.Distance = (centre - eye_).SqrMagnitude();
  item.Sequence = transparent_.size();
  item.Draw = {false, uint32_t(out.Colored.size())};
  out.Colored.push_back(draw);
  transparent_.push_back(item);
}

void FrameBuilder::AddSprite(const SpriteRenderer& s, DrawList& out) {
  if (!s.SpriteAsset) return;
  const Material& m = s.DrawMaterial();
  Vector3 local[4];
  s.LocalCorners(local);
  const Matrix4x4& world = s.GetTransform().LocalToWorldMatrix();
  Vector3 c[4];
  for (int i = 0; i < 4; ++i) c[i] = world.MultiplyPoint3x4(local[i]);
  Vector4 uv = s.SpriteAsset->UvRect();
  // The rectangle holds the low u and v in x and y and the high ones in z and w. A flip swaps the
  // two ends and leaves the corners alone, so the winding does not change.
  float u0 = s.FlipX ? uv.z : uv.x, u1 = s.FlipX ? uv.x : uv.z;
  float v0 = s.FlipY ? uv.w : uv.y, v1 = s.FlipY ? uv.y : uv.w;
  const Vector2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  ColoredDraw d = BeginItem(DrawKind::SPRITE, out);
  AddQuad(c, uvs, s.SpriteColor, out);
  // The sprite's own texture wins; the material's is used only when the sprite has none.
  d.State.Texture = s.SpriteAsset->Texture ? s.SpriteAsset->Texture.get() : m.MainTexture();
  d.State.Color = m.CombinedColor();
  d.State.Blend = TransparentBlendOf(m);
  d.State.Fog = FogsOver(m);
  // A material with a lower queue is raised to the transparent queue, so a sprite never sorts
  // ahead of that queue's start.
  EndItem(d, s.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), s.WorldBounds().Center, out);
}

void FrameBuilder::AddParticles(const ParticleSystem& ps, Vector3 cam_up, DrawList& out) {
  const std::vector<Particle>& particles = ps.Particles();
  if (particles.empty()) return;
  const Material& m = ps.DrawMaterial();
  const Matrix4x4 to_world = ps.SimulationToWorld();
  // World-space particles already hold world positions; for the others the system's matrix is
  // applied, both here for the depth and again for the corners.
  const bool world = ps.Space == SimulationSpace::WORLD;
  static const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ColoredDraw d = BeginItem(DrawKind::PARTICLES, out);
  // Back to front within the system, so soft particles blend in the right order.
  order_.clear();
  for (size_t i = 0; i < particles.size(); ++i) order_.push_back(uint32_t(i));
  depth_.resize(particles.size());
  for (size_t i = 0; i < particles.size(); ++i) {
    Vector3 p = world ? particles[i].Position : to_world.MultiplyPoint3x4(particles[i].Position);
    // Depth is measured along the view direction, not as a distance from the eye, because the
    // billboards all lie parallel to the view plane.
    depth_[i] = Vector3::Dot(p - eye_, view_forward_);
  }
  // Sorts indices instead of particles, since the system's own list is read-only here.
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return depth_[a] > depth_[b]; });
  for (uint32_t i : order_) {
    const Particle& pt = particles[i];
    Vector3 p = world ? pt.Position : to_world.MultiplyPoint3x4(pt.Position);
    // Corners lie half a size either way from the centre along the camera's right and up, so size
    // 2 gives a quad 2 units wide that faces the camera.
    float h = pt.Size * 0.5f;
    Vector3 r = cam_right_ * h, u = cam_up * h;
    const Vector3 c[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
    AddQuad(c, uvs, pt.Color, out);
  }
  d.State.Texture = m.MainTexture();
  d.State.Color = m.CombinedColor();
  d.State.Blend = TransparentBlendOf(m);
  d.State.Fog = true;
  EndItem(d, ps.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), ps.WorldBounds().Center, out);
}

void FrameBuilder::AddTrail(const TrailRenderer& t, DrawList& out) {
  // The points, oldest first, then the head at the object's position.
  trail_points_.clear();
  for (const TrailPoint& p : t.Points()) trail_points_.push_back(p.Position);
  Vector3 head = t.GetTransform().Position();
  // A head within 0.00001 units of the last point is left out, because a segment of almost no
  // length has no usable direction. The empty test comes first, as back() needs an element.
  if (trail_points_.empty() || (trail_points_.back() - head).SqrMagnitude() > 1e-10f) trail_points_.push_back(head);
  const size_t n = trail_points_.size();
  // A ribbon needs two points; this also keeps the division by n - 1 and the look back at i - 1
  // valid.
  if (n < 2) return;
  const Material& m = t.DrawMaterial();
  ColoredDraw d = BeginItem(DrawKind::TRAIL, out);
  uint32_t base = uint32_t(out.Vertices.size());
  for (size_t i = 0; i < n; ++i) {
    Vector3 p = trail_points_[i];
    // Inner points use the line between their two neighbours, which smooths the bends; the ends
    // use their single segment.
    Vector3 tangent = i + 1 < n ? trail_points_[i + 1] - trail_points_[i > 0 ? i - 1 : 0]
                                : trail_points_[i] - trail_points_[i - 1];
    // Perpendicular to both the trail and the line to the eye, so the ribbon turns its flat side
    // to the camera.
    Vector3 side = Vector3::Cross(tangent, eye_ - p).Normalized();
    // The cross product vanishes where the trail points straight at the eye. The limit of 0.5 lies
    // between a unit vector's 1 and a zero vector's 0, and the camera's right stands in.
    if (side.SqrMagnitude() < 0.5f) side = cam_right_;
    // With five points the values run 1, 0.75, 0.5, 0.25, 0. They go by point count, not by length
    // along the trail.
    float along = 1.0f - float(i) / float(n - 1);  // 0 at the head
    float w = t.WidthAt(along) * 0.5f;
    Color c = t.ColorAt(along);
    out.Vertices.push_back({p - side * w, {along, 0}, c});
    out.Vertices.push_back({p + side * w, {along, 1}, c});
  }
  for (uint32_t i = 0; i + 1 < uint32_t(n); ++i) {
    // Each point owns two vertices, so segment i starts at base + 2i. With base 10 the first
    // segment is 10, 11, 13 and 10, 13, 12.
    uint32_t a = base + i * 2;
    out.Indices.insert(out.Indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
  d.State.Texture = m.MainTexture();
  d.State.Color = m.CombinedColor();
  d.State.Blend = TransparentBlendOf(m);
  d.State.Fog = true;
  EndItem(d, t.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), t.WorldBounds().Center, out);
}

// A soft dark spot on the shadow plane under the renderer's bounds, fading with height.
void FrameBuilder::AddBlobShadow(const Bounds& b, DrawList& out) {
  const RenderSettings& rs = out.Settings;
  float height = b.Min().y - rs.ShadowPlaneY;
  float radius = std::max(b.Extents.x, b.Extents.z) * 1.3f;
  // Skips a box without width, and one whose top is below the plane: a height below minus the
  // box's own height means just that.
  if (radius <= 0 || height < -b.Size().y) return;
  // Full strength on or below the plane, nothing at six radii above it. Half-extents of 0.5 give a
  // radius of 0.65 and a reach of 3.9, so at a height of 1.95 the fade is 0.5.
  float fade = Mathf::Clamp01(1.0f - std::max(height, 0.0f) / (radius * 6.0f));
  if (fade <= 0) return;
  // Raised slightly so that it does not share its depth with ground lying exactly on the plane.
  float y = rs.ShadowPlaneY + 0.01f;
  Vector3 c{b.Center.x, y, b.Center.z};
  // Counter-clockwise seen from above.
  const Vector3 q[4] = {c + Vector3{-radius, 0, -radius}, c + Vector3{-radius, 0, radius},
                        c + Vector3{radius, 0, radius}, c + Vector3{radius, 0, -radius}};
  static const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Color col = rs.ShadowColor;
  col.a *= fade;
  AddQuad(q, uvs, col, out);
}

}  // namespace engine
