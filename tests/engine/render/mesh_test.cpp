/*
 * Checks meshes from four sources: the built-in primitives, JSON, OBJ text and edits made in code.
 * The common thread is winding: a triangle a, b, c faces along Cross(c - a, b - a), and the tests
 * compare that direction with the normals. Readers return a result that holds either a mesh or an
 * error text, so each test checks Ok before it takes the value. Edits made in code report a
 * refusal through the return value and the log instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace engine {
namespace {

// What a built-in mesh must measure; the triangle count is of whole triangles, not indices.
struct PrimitiveCase {
  const char* name;
  size_t vertices;
  size_t triangles;
  Vector3 size;  // of the bounds
};

// Every built-in primitive: counts, bounds, unit normals, and triangles that face outwards (their
// face normals agree with the vertex normals, so back-face culling keeps the outside).
TEST(MeshPrimitives, CountsBoundsAndNormals) {
  // The counts are written as sums to show the layout. The cube has 6 faces of 4 vertices and 2
  // triangles. The sphere is a 25 by 17 grid, giving 425 vertices and 768 triangles, less 48 at
  // the poles, where a grid cell has only one triangle with any area. The plane is 11 by 11
  // vertices and 10 * 10 * 2 triangles.
  const PrimitiveCase cases[] = {
      {"Cube", 24, 12, {1, 1, 1}},
      {"Sphere", 25 * 17, 24 * 16 * 2 - 2 * 24, {1, 1, 1}},
      {"Cylinder", 2 * 25 + 2 * 26, 24 * 2 + 2 * 24, {1, 2, 1}},
      {"Capsule", 18 * 25, 17 * 24 * 2 - 2 * 24, {1, 2, 1}},
      {"Plane", 121, 200, {10, 0, 10}},
      {"Quad", 4, 2, {1, 1, 0}},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Mesh> m = AssetTable::Find<Mesh>(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, AssetTable::Find<Mesh>(c.name)) << "the same instance each time";
    EXPECT_EQ(m->VertexCount(), c.vertices);
    EXPECT_EQ(m->TriangleCount(), c.triangles);
    EXPECT_EQ(m->Uvs().size(), m->VertexCount());
    Vector3 size = m->GetBounds().Size();
    EXPECT_NEAR(size.x, c.size.x, 1e-4f);
    EXPECT_NEAR(size.y, c.size.y, 1e-4f);
    EXPECT_NEAR(size.z, c.size.z, 1e-4f);
    for (const Vector3& n : m->Normals()) ASSERT_NEAR(n.Magnitude(), 1.0f, 1e-4f);
    for (const Vector2& uv : m->Uvs()) {
      ASSERT_GE(uv.x, 0);
      ASSERT_LE(uv.x, 1);
      ASSERT_GE(uv.y, 0);
      ASSERT_LE(uv.y, 1);
    }
    const auto& p = m->Vertices();
    const auto& idx = m->Indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
      Vector3 a = p[idx[i]], b = p[idx[i + 1]], cc = p[idx[i + 2]];
      // The length of the cross product is twice the triangle's area, so zero means that corners
      // coincide or lie on one line.
      Vector3 face = Vector3::Cross(cc - a, b - a);
      ASSERT_GT(face.Magnitude(), 0) << "degenerate triangle " << i / 3;
      // The three corner normals differ on curved meshes, so their sum stands for the triangle's
      // average direction. Only the sign of the dot product matters, so nothing is normalised.
      Vector3 n = m->Normals()[idx[i]] + m->Normals()[idx[i + 1]] + m->Normals()[idx[i + 2]];
      ASSERT_GT(Vector3::Dot(face, n), 0) << "triangle " << i / 3 << " faces inwards";
    }
  }
}

TEST(MeshPrimitives, SphereVerticesLieOnTheRadius) {
  auto s = Mesh::Sphere(2.0f, 12, 8);
  for (size_t i = 0; i < s->VertexCount(); ++i) {
    EXPECT_NEAR(s->Vertices()[i].Magnitude(), 2.0f, 1e-4f);
    // A sphere's normal points straight out.
    EXPECT_TRUE(Vector3::Approximately(s->Normals()[i], s->Vertices()[i] / 2.0f, 1e-4f));
  }
}

TEST(MeshPrimitives, QuadFacesACameraLookingAlongZ) {
  auto q = AssetTable::Find<Mesh>("Quad");
  // Back is -z, towards a camera that looks along +z.
  for (const Vector3& n : q->Normals()) EXPECT_TRUE(Vector3::Approximately(n, Vector3::Back()));
  auto plane = AssetTable::Find<Mesh>("Plane");
  for (const Vector3& n : plane->Normals()) EXPECT_TRUE(Vector3::Approximately(n, Vector3::Up()));
}

TEST(MeshJson, ReadsTheDocumentedForm) {
  // A single triangle in the x-y plane wound the other way round: its normals say it faces -z,
  // so the reader turns it to face them.
  auto r = Mesh::FromJson(R"({"positions": [0,0,0, 0,1,0, 1,0,0],
                              "normals": [0,0,-2, 0,0,-2, 0,0,-2],
                              "uvs": [0,0, 0,1, 1,0],
                              "colors": [1,0,0,1, 0,1,0,1, 0,0,1,1]})",
                          "Tri");
  ASSERT_TRUE(r.Ok()) << r.Error();
  const Mesh& m = *r.Value();
  EXPECT_EQ(m.Name(), "Tri");
  ASSERT_EQ(m.VertexCount(), 3u);
  // The document has no "indices", so its vertices are taken in threes, in order.
  ASSERT_EQ(m.TriangleCount(), 1u);
  EXPECT_NEAR(m.Normals()[0].Magnitude(), 1.0f, 1e-6f) << "normals from data are made unit length";
  const auto& p = m.Vertices();
  const auto& i = m.Indices();
  // In the document's order this would be Cross((1,0,0), (0,1,0)) = (0,0,1), against normals along
  // -z. Swapping two corners changes the sign, hence the negative z expected here.
  Vector3 face = Vector3::Cross(p[i[2]] - p[i[0]], p[i[1]] - p[i[0]]);
  EXPECT_LT(face.z, 0) << "turned to face its normals";
  EXPECT_EQ(m.Colors()[1], Color(0, 1, 0, 1));
}

TEST(MeshJson, ComputesNormalsWhenAbsent) {
  auto r = Mesh::FromJson(R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0, 1, 2]})", "Floor");
  ASSERT_TRUE(r.Ok()) << r.Error();
  // Cross(c - a, b - a) = Cross((1,0,0), (0,0,1)) = (0,-1,0)... the winding decides: this one
  // runs counter-clockwise seen from below, so it faces down.
  for (const Vector3& n : r.Value()->Normals()) EXPECT_TRUE(Vector3::Approximately(n, Vector3::Down()));
}

TEST(MeshJson, RejectsBadDocuments) {
  // Valid indices for three vertices are 0 to 2, so 3 is the first one refused. The document with
  // four vertices and no indices fails because vertices taken in threes would leave one over.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "not a JSON object"},
      {"[1, 2, 3]", "not a JSON object"},
      {R"({"positions": []})", "no vertices"},
      {R"({"positions": [0, 0]})", "not a multiple of 3"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, 3]})", "past the 3 vertices"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1]})", "whole triangles"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, -2]})", "not an index"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "normals": [0,1,0]})", "normals do not match"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0, 1,1,0]})", "multiple of 3"},
      {R"({"positions": [0,0,"x", 1,0,0, 0,1,0]})", "not a number"},
  };
  for (const auto& [doc, why] : cases) {
    SCOPED_TRACE(doc);
    auto r = Mesh::FromJson(doc, "Bad");
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Error().find(why), std::string::npos) << r.Error();
  }
}

TEST(MeshObj, FansPolygonsAndSharesCorners) {
  // A unit square as one quad face, with texture coordinates and a normal towards the viewer
  // (+z in the file's right-handed space is -z here after mirroring x... the normal keeps z).
  const char* obj =
      "# square\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "f 1/1/1 2/2/1 3/3/1 -1/4/1\n";
  // A corner is written position/texture/normal, counted from 1, and a negative number counts back
  // from the end, so -1 is the fourth vertex. The square is fanned into two triangles that share
  // two corners, which gives 4 vertices instead of 6.
  auto r = Mesh::FromObj(obj, "Square");
  ASSERT_TRUE(r.Ok()) << r.Error();
  const Mesh& m = *r.Value();
  EXPECT_EQ(m.VertexCount(), 4u);
  EXPECT_EQ(m.TriangleCount(), 2u);
  EXPECT_FLOAT_EQ(m.Vertices()[1].x, -1.0f) << "x is mirrored into the left-handed space";
  EXPECT_EQ(m.Uvs()[2], Vector2(1, 1));
  const auto& p = m.Vertices();
  const auto& i = m.Indices();
  for (size_t t = 0; t < i.size(); t += 3) {
    // With x mirrored, the first three corners are (0,0), (-1,0) and (-1,1). Taken in that order
    // the z of the product is (-1 * 0) - (1 * -1) = 1, which agrees with the +z normal.
    Vector3 face = Vector3::Cross(p[i[t + 2]] - p[i[t]], p[i[t + 1]] - p[i[t]]);
    EXPECT_GT(face.z, 0) << "faces its normal";
  }
}

TEST(MeshObj, RejectsBadLines) {
  // Messages count lines from 1. Corner 0 is bad because numbering starts at 1, 4 is past the
  // three vertices, and 1/5 names a texture coordinate that was not given.
  const std::pair<const char*, const char*> cases[] = {
      {"v 0 0\n", "line 1: a vertex needs three numbers"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least three corners"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "bad face corner '4'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "bad face corner '0'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2 3\n", "bad face corner '1/5'"},
      {"# only a comment\n", "no faces"},
  };
  for (const auto& [doc, why] : cases) {
    SCOPED_TRACE(doc);
    auto r = Mesh::FromObj(doc, "Bad");
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Error().find(why), std::string::npos) << r.Error();
  }
}

TEST(MeshEditing, RefusesIndicesPastTheVertices) {
  LogCapture log;
  Mesh m;
  m.SetName("Edit");
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_TRUE(m.SetIndices({0, 1, 2}));
  // Kept to show that a refused edit leaves the version as it was, as well as the triangles.
  uint64_t version = m.Version();
  EXPECT_FALSE(m.SetIndices({0, 1, 3}));
  EXPECT_EQ(m.Indices(), (std::vector<uint32_t>{0, 1, 2})) << "the old triangles stay";
  EXPECT_EQ(m.Version(), version);
  EXPECT_TRUE(log.ContainsSubstring("index 3 is past its 3 vertices"));
  // Fewer vertices drop the triangles that used the lost ones.
  m.SetVertices({{0, 0, 0}, {1, 0, 0}});
  // The one triangle used vertex 2, which is gone now that only 0 and 1 remain.
  EXPECT_TRUE(m.Indices().empty());
}

TEST(Bounds, TransformedBoxEnclosesTheRotatedCorners) {
  Bounds b{{0, 0, 0}, {1, 2, 3}};
  Matrix4x4 m = Matrix4x4::TRS({5, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  Bounds t = b.Transformed(m);
  EXPECT_TRUE(Vector3::Approximately(t.Center, {5, 0, 0}));
  // Extents are half sizes. Scaling by 2 turns (1, 2, 3) into (2, 4, 6), and a quarter turn about
  // y swaps x and z, giving (6, 4, 2).
  EXPECT_TRUE(Vector3::Approximately(t.Extents, {6, 4, 2}, 1e-3f));
}

}  // namespace
}  // namespace engine
