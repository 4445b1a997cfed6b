/*
 * Keeps a mesh's vertex arrays, triangle list and bounds consistent as they are edited. Positions
 * come first: their count decides which normals, texture coordinates, colours and indices are
 * accepted. SetIndices lets in only whole triangles within the vertices, and SetVertices drops
 * those that no longer fit, so the later passes can index without checks. Accepted edits to mesh
 * data raise the version, while refused ones are logged and change nothing.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gpu_resources.h"

namespace engine {

// The current box always counts, so a default Bounds keeps the origin inside it, whatever points
// are added.
void Bounds::Encapsulate(Vector3 p) {
  Vector3 lo = Min(), hi = Max();
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  *this = FromMinMax(lo, hi);
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  // The extents of a transformed box: the absolute values of the matrix times the extents.
  Vector3 c = m.MultiplyPoint3x4(Center);
  Vector3 e;
  // Absolute values stop negative matrix terms from shrinking the box. A quarter turn about y
  // takes extents (1, 2, 3) to (3, 2, 1).
  e.x = std::fabs(m.At(0, 0)) * Extents.x + std::fabs(m.At(0, 1)) * Extents.y + std::fabs(m.At(0, 2)) * Extents.z;
  e.y = std::fabs(m.At(1, 0)) * Extents.x + std::fabs(m.At(1, 1)) * Extents.y + std::fabs(m.At(1, 2)) * Extents.z;
  e.z = std::fabs(m.At(2, 0)) * Extents.x + std::fabs(m.At(2, 1)) * Extents.y + std::fabs(m.At(2, 2)) * Extents.z;
  return {c, e};
}

Mesh::~Mesh() {
  gpu::Release(gpu::Kind::VERTEX_ARRAY, gpu_.VertexArray, gpu_.Generation);
  gpu::Release(gpu::Kind::BUFFER, gpu_.VertexBuffer, gpu_.Generation);
  gpu::Release(gpu::Kind::BUFFER, gpu_.IndexBuffer, gpu_.Generation);
}

void Mesh::SetVertices(std::vector<Vector3> positions) {
  positions_ = std::move(positions);
  const size_t n = positions_.size();
  if (normals_.size() != n) normals_.resize(n);
  if (uvs_.size() != n) uvs_.resize(n);
  // An empty colour list stays empty, as it already means white.
  if (!colors_.empty() && colors_.size() != n) colors_.resize(n, Color::White());
  // Triangles that reach past the new vertices go.
  std::vector<uint32_t> kept;
  kept.reserve(indices_.size());
  // Going from 4 to 3 vertices, the list 0, 1, 2, 0, 2, 3 keeps only its first triangle.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3)
    if (indices_[i] < n && indices_[i + 1] < n && indices_[i + 2] < n) kept.insert(kept.end(), &indices_[i], &indices_[i] + 3);
  indices_ = std::move(kept);
  RecalculateBounds();
  ++version_;
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
  if (normals.size() != positions_.size()) {
    Log::Error("Mesh '" + name_ + "': " + std::to_string(normals.size()) + " normals for " +
               std::to_string(positions_.size()) + " vertices");
    return;
  }
  normals_ = std::move(normals);
  ++version_;
}

void Mesh::SetUvs(std::vector<Vector2> uvs) {
  if (uvs.size() != positions_.size()) {
    Log::Error("Mesh '" + name_ + "': " + std::to_string(uvs.size()) + " texture coordinates for " +
               std::to_string(positions_.size()) + " vertices");
    return;
  }
  uvs_ = std::move(uvs);
  ++version_;
}

void Mesh::SetColors(std::vector<Color> colors) {
  if (!colors.empty() && colors.size() != positions_.size()) {
    Log::Error("Mesh '" + name_ + "': " + std::to_string(colors.size()) + " colours for " +
               std::to_string(positions_.size()) + " vertices");
    return;
  }
  colors_ = std::move(colors);
  ++version_;
}

// The whole list is checked before it is stored, so a refusal leaves the old triangles in place.
bool Mesh::SetIndices(std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    Log::Error("Mesh '" + name_ + "': " + std::to_string(indices.size()) + " indices do not make whole triangles");
    return false;
  }
  for (uint32_t i : indices) {
    if (i >= positions_.size()) {
      Log::Error("Mesh '" + name_ + "': index " + std::to_string(i) + " is past its " +
                 std::to_string(positions_.size()) + " vertices");
      return false;
    }
  }
  indices_ = std::move(indices);
  ++version_;
  return true;
}

namespace {
// Front faces run counter-clockwise as seen by the viewer in a left-handed space: the outward
// normal is Cross(c - a, b - a).
Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c) { return Vector3::Cross(c - a, b - a); }
}  // namespace

void Mesh::RecalculateNormals() {
  std::vector<Vector3> sum(positions_.size());
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    // The cross product's length is twice the triangle's area, so larger triangles pull harder on
    // shared corners.
    Vector3 n = FaceNormal(positions_[a], positions_[b], positions_[c]);  // area-weighted
    sum[a] += n;
    sum[b] += n;
    sum[c] += n;
  }
  for (Vector3& n : sum) {
    Vector3 u = n.Normalized();
    // Vertices in no triangle, or whose faces cancel out, have no direction and get up instead.
    n = u.SqrMagnitude() > 0 ? u : Vector3::Up();
  }
  normals_ = std::move(sum);
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = {};
    return;
  }
  // Starts from a real vertex, not zero, so a mesh away from the origin gets a tight box.
  Vector3 lo = positions_[0], hi = positions_[0];
  for (const Vector3& p : positions_) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::OrientTrianglesToNormals() {
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    Vector3 face = FaceNormal(positions_[a], positions_[b], positions_[c]);
    Vector3 wanted = normals_[a] + normals_[b] + normals_[c];
    // Swapping two corners reverses the face normal. Corners (0,0,0), (1,0,0), (0,0,1) face +y;
    // with upward normals they stay, while the opposite order gives a negative dot product and is
    // turned.
    if (Vector3::Dot(face, wanted) < 0) std::swap(indices_[i + 1], indices_[i + 2]);
  }
  ++version_;
}

}  // namespace engine
