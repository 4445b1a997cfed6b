// The built-in primitive meshes and their registration in the AssetTable.
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/asset_table.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {

// Collects vertices and triangles for one primitive. The shape functions add vertices with outward
// normals, join them by the indices that Vertex returns, and finish with Make. The three vertex
// arrays grow together, so one index fits them all.
struct Builder {
  std::vector<Vector3> Positions, Normals;
  std::vector<Vector2> Uvs;
  std::vector<uint32_t> Indices;

  uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    Positions.push_back(p);
    Normals.push_back(n);
    Uvs.push_back(uv);
    return uint32_t(Positions.size() - 1);
  }
  // A triangle, unless its corners coincide (the poles of a sphere).
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // The length of this cross product is twice the triangle's area, so the test drops triangles
    // with an area below about 5e-8.
    Vector3 cross = Vector3::Cross(Positions[c] - Positions[a], Positions[b] - Positions[a]);
    if (cross.SqrMagnitude() < 1e-14f) return;
    Indices.insert(Indices.end(), {a, b, c});
  }
  void QuadOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around the quad
    // The halves share the diagonal a-c and are tested separately. Where a and b meet at a
    // sphere's top, the first is dropped and the second still closes the surface.
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // Rows of vertices, each of `row_length`, joined into quads.
  void Grid(uint32_t first, int rows, int row_length) {
    for (int i = 0; i + 1 < rows; ++i)
      for (int j = 0; j + 1 < row_length; ++j) {
        uint32_t a = first + uint32_t(i * row_length + j);
        // With first 0 and row_length 4, row 1 and column 2 give a = 6, b = 7, c = 11 and d = 10,
        // which goes around the quad.
        uint32_t b = a + 1, c = a + uint32_t(row_length) + 1, d = a + uint32_t(row_length);
        QuadOf(a, b, c, d);
      }
  }
  // Moves the arrays out, so a Builder makes one mesh. Triangles are turned to face their normals
  // at the end, so the shape functions need not care about winding, but their normals must point
  // outwards.
  std::shared_ptr<Mesh> Make(std::string name) {
    auto m = std::make_shared<Mesh>();
    m->SetName(std::move(name));
    m->SetVertices(std::move(Positions));
    m->SetNormals(std::move(Normals));
    m->SetUvs(std::move(Uvs));
    m->SetIndices(std::move(Indices));
    m->OrientTrianglesToNormals();
    return m;
  }
};

constexpr float kTau = 2.0f * Mathf::PI;

}  // namespace

std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
  Builder b;
  const Vector3 h = size * 0.5f;
  // The outward normal n and the two axes u and v that span the face.
  struct Face { Vector3 n, u, v; };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    auto corner = [&](float su, float sv) {
      // A corner of the cube from -1 to 1, scaled by the half size. For size (2, 4, 6), corner(-1,
      // -1) of the first face is (1, -1, -1), which becomes (1, -2, -3).
      Vector3 p = f.n + f.u * su + f.v * sv;
      return b.Vertex(Vector3::Scale(p, h), f.n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
    };
    // Each face has its own four corners, because a shared corner could carry only one normal and
    // the edges would be shaded round.
    uint32_t a = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), d = corner(-1, 1);
    b.QuadOf(a, c1, c2, d);
  }
  return b.Make("Cube");
}

// Builds rows from the top pole down, with at least 3 segments and 2 rings so that the shape
// encloses a volume.
std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b;
  for (int i = 0; i <= rings; ++i) {
    float theta = Mathf::PI * float(i) / float(rings);
    // Runs to segments inclusive: the last column repeats the first position with u = 1 instead of
    // 0. Without it the last strip would squeeze the whole texture in backwards.
    for (int j = 0; j <= segments; ++j) {
      float phi = kTau * float(j) / float(segments);
      // On a sphere about the origin the unit normal is also the direction to the vertex, so the
      // position is just n * radius.
      Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      b.Vertex(n * radius, n, {float(j) / float(segments), 1.0f - float(i) / float(rings)});
    }
  }
  b.Grid(0, rings + 1, segments + 1);
  return b.Make("Sphere");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  const float h = height * 0.5f;
  for (int row = 0; row < 2; ++row) {
    float y = row == 0 ? h : -h;
    for (int j = 0; j <= segments; ++j) {
      float phi = kTau * float(j) / float(segments);
      Vector3 n{std::cos(phi), 0, std::sin(phi)};
      b.Vertex({n.x * radius, y, n.z * radius}, n, {float(j) / float(segments), row == 0 ? 1.0f : 0.0f});
    }
  }
  b.Grid(0, 2, segments + 1);
  // The caps repeat the rim positions with vertical normals; sharing the side's vertices would
  // smooth the sharp edge.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? h : -h;
    Vector3 n{0, cap == 0 ? 1.0f : -1.0f, 0};
    uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
    // Read after the centre is added, so it is the index of the first rim vertex.
    uint32_t first = uint32_t(b.Positions.size());
    for (int j = 0; j <= segments; ++j) {
      float phi = kTau * float(j) / float(segments);
      float c = std::cos(phi), s = std::sin(phi);
      b.Vertex({c * radius, y, s * radius}, n, {c * 0.5f + 0.5f, s * 0.5f + 0.5f});
    }
    // The rim has segments + 1 vertices, so the last triangle needs no wrap back to the first.
    for (int j = 0; j < segments; ++j) b.Triangle(centre, first + uint32_t(j), first + uint32_t(j) + 1);
  }
  return b.Make("Cylinder");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  // Leaves room for both hemispheres and keeps offset from going negative. With radius 0.5, a
  // height of 0.5 is raised to 1 and the shape is a sphere.
  height = std::max(height, 2 * radius);
  Builder b;
  const float offset = height * 0.5f - radius;  // centre of each hemisphere
  int rows = 0;
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i <= rings; ++i) {
      // The top half runs from the pole to the equator, the bottom from the equator to its pole.
      float theta = Mathf::PI * 0.5f * (float(half * rings + i) / float(rings));
      float cy = half == 0 ? offset : -offset;
      for (int j = 0; j <= segments; ++j) {
        float phi = kTau * float(j) / float(segments);
        Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        Vector3 p = n * radius + Vector3{0, cy, 0};
        b.Vertex(p, n, {float(j) / float(segments), p.y / height + 0.5f});
      }
      ++rows;
    }
  }
  // The equator appears twice, at +offset and -offset, and the quads between those two rows form
  // the straight side.
  b.Grid(0, rows, segments + 1);
  return b.Make("Capsule");
}

// A flat grid in the xz plane, centred on the origin; subdivisions counts quads along one side, so
// 2 gives 3 x 3 vertices.
std::shared_ptr<Mesh> Mesh::Plane(float size, int subdivisions) {
  subdivisions = std::max(subdivisions, 1);
  Builder b;
  for (int i = 0; i <= subdivisions; ++i)
    for (int j = 0; j <= subdivisions; ++j) {
      float u = float(j) / float(subdivisions), v = float(i) / float(subdivisions);
      b.Vertex({(u - 0.5f) * size, 0, (v - 0.5f) * size}, Vector3::Up(), {u, v});
    }
  b.Grid(0, subdivisions + 1, subdivisions + 1);
  return b.Make("Plane");
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
  Builder b;
  const float h = size * 0.5f;
  uint32_t a = b.Vertex({-h, -h, 0}, Vector3::Back(), {0, 0});
  uint32_t c1 = b.Vertex({h, -h, 0}, Vector3::Back(), {1, 0});
  uint32_t c2 = b.Vertex({h, h, 0}, Vector3::Back(), {1, 1});
  uint32_t d = b.Vertex({-h, h, 0}, Vector3::Back(), {0, 1});
  b.QuadOf(a, c1, c2, d);
  return b.Make("Quad");
}

// Makes a named mesh on first request and returns the same object afterwards, so a change to it
// shows for all its holders. The lock is held while building, so two threads cannot make the same
// mesh twice.
std::shared_ptr<Mesh> Mesh::Builtin(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (name == "Cube") m = Box();
  else if (name == "Sphere") m = Sphere();
  else if (name == "Cylinder") m = Cylinder();
  else if (name == "Capsule") m = Capsule();
  else if (name == "Plane") m = Plane();
  else if (name == "Quad") m = Quad();
  // Unknown names are not stored and return null.
  if (m) made.emplace(std::string(name), m);
  return m;
}

namespace {
// Built-in meshes are found by name on first use (AssetTable::Clear() in tests keeps them
// reachable, since a resolver outlives the table's contents).
[[maybe_unused]] const int builtin_mesh_resolver = AssetTable::AddResolver(
    [](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
      // The result is an untyped pointer, so a request for another type must be turned away here
      // even if the name matches.
      if (type != std::type_index(typeid(Mesh))) return nullptr;
      return Mesh::Builtin(name);
    });
}  // namespace

}  // namespace engine
