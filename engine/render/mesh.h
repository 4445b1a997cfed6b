// Meshes: triangle lists with positions, normals, texture coordinates and optional vertex colours.
//
//   std::shared_ptr<Mesh> cube = AssetTable::Find<Mesh>("Cube");    // a built-in primitive
//   auto ball = Mesh::Sphere(0.5f);                                  // or made directly
//   Result<std::shared_ptr<Mesh>> rock = Mesh::FromJson(bytes, "Rock");   // from a bundle
//   Result<std::shared_ptr<Mesh>> tree = Mesh::FromObj(bytes, "Tree");    // Wavefront OBJ text
//
// Built-in meshes, registered by name in the AssetTable (the same instance each time):
//   "Cube"      1 x 1 x 1 box centred on the origin, 24 vertices (4 per face)
//   "Sphere"    diameter 1 (radius 0.5), UV sphere
//   "Cylinder"  radius 0.5, height 2 along y, with caps
//   "Capsule"   radius 0.5, height 2 along y (hemispheres included)
//   "Plane"     10 x 10 in x and z, facing +y, 11 x 11 vertices
//   "Quad"      1 x 1 in x and y, facing -z (towards a camera that looks along +z)
//
// Conventions: the engine's left-handed space; a triangle is front-facing when its corners run
// counter-clockwise as seen by the viewer, so its outward normal is Cross(c - a, b - a). Meshes
// read from data with normals have their triangles turned to face their normals.
//
// The JSON form (UTF-8 text):
//   { "positions": [x, y, z, x, y, z, ...],      required, 3 numbers per vertex
//     "normals":   [x, y, z, ...],               optional, 3 per vertex (computed when absent)
//     "uvs":       [u, v, ...],                  optional, 2 per vertex (0 when absent)
//     "colors":    [r, g, b, a, ...],            optional, 4 per vertex (0..1)
//     "indices":   [i0, i1, i2, ...] }           optional, 3 per triangle (0, 1, 2, 3, ... when absent)
// The OBJ form reads v, vt, vn and f lines (polygons are fanned into triangles, negative indices
// count from the end); other lines are ignored. OBJ files are right-handed by convention, so x
// is mirrored on load (the usual exporter setting for left-handed engines).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

// An axis-aligned box.
struct Bounds {
  Vector3 Center{};
  Vector3 Extents{};  // half the size
  Vector3 Min() const { return Center - Extents; }
  Vector3 Max() const { return Center + Extents; }
  Vector3 Size() const { return Extents * 2.0f; }
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  void Encapsulate(Vector3 p);
  // The bounds of this box after `m` (an affine transform).
  Bounds Transformed(const Matrix4x4& m) const;
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  static std::shared_ptr<Mesh> Box(Vector3 size = {1, 1, 1});
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 24);
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);
  static std::shared_ptr<Mesh> Plane(float size = 10, int subdivisions = 10);
  static std::shared_ptr<Mesh> Quad(float size = 1);
  // The built-in mesh of that name (see the list above), or null.
  static std::shared_ptr<Mesh> Builtin(std::string_view name);

  static Result<std::shared_ptr<Mesh>> FromJson(std::string_view json, std::string name);
  static Result<std::shared_ptr<Mesh>> FromObj(std::string_view obj, std::string name);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Setting the positions resizes the other vertex arrays when their size differs (zero normals
  // and UVs, white colours); call RecalculateNormals() after changing the shape.
  void SetVertices(std::vector<Vector3> positions);
  void SetNormals(std::vector<Vector3> normals);
  void SetUvs(std::vector<Vector2> uvs);
  void SetColors(std::vector<Color> colors);  // empty: no vertex colours (white)
  // Triangles, three indices each; an index outside the vertices is logged and the list refused.
  bool SetIndices(std::vector<uint32_t> indices);
  void RecalculateNormals();
  void RecalculateBounds();
  // Turns every triangle so that it faces the average normal of its corners.
  void OrientTrianglesToNormals();

  const std::vector<Vector3>& Vertices() const { return positions_; }
  const std::vector<Vector3>& Normals() const { return normals_; }
  const std::vector<Vector2>& Uvs() const { return uvs_; }
  const std::vector<Color>& Colors() const { return colors_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  size_t VertexCount() const { return positions_.size(); }
  size_t TriangleCount() const { return indices_.size() / 3; }
  const Bounds& GetBounds() const { return bounds_; }

  // For the GL renderer: grows with every change; the GL objects it made for this mesh.
  uint64_t Version() const { return version_; }
  struct GpuHandle { uint32_t VertexArray = 0, VertexBuffer = 0, IndexBuffer = 0; uint64_t Generation = 0, UploadedVersion = 0; };
  GpuHandle& Gpu() const { return gpu_; }

 private:
  std::string name_;
  std::vector<Vector3> positions_, normals_;
  std::vector<Vector2> uvs_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  uint64_t version_ = 1;
  mutable GpuHandle gpu_;
};

}  // namespace engine
