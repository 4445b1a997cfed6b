// Meshes from data: the JSON form and Wavefront OBJ text (see mesh.h).
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/mesh.h"

namespace engine {

namespace {

using MeshResult = Result<std::shared_ptr<Mesh>>;

// Copies one JSON array into out as flat floats. A missing key succeeds and leaves out empty, so
// an absent array and an empty one look the same to Assemble. On failure error is filled in and
// out may hold a partial list.
bool ReadNumbers(const nlohmann::json& doc, const char* key, size_t per_vertex, std::vector<float>& out,
                 std::string& error) {
  auto it = doc.find(key);
  if (it == doc.end()) return true;
  if (!it->is_array()) {
    error = std::string("\"") + key + "\" is not an array";
    return false;
  }
  out.reserve(it->size());
  for (const auto& v : *it) {
    if (!v.is_number()) {
      error = std::string("\"") + key + "\" holds something that is not a number";
      return false;
    }
    float f = v.get<float>();
    // Tested after the conversion to float: 1e300 is a valid JSON number but does not fit a float.
    if (!std::isfinite(f)) {
      error = std::string("\"") + key + "\" holds a number that is not finite";
      return false;
    }
    out.push_back(f);
  }
  // With per_vertex 3, seven numbers would leave one over and are refused, so the grouping loops
  // in FromJson drop nothing.
  if (out.size() % per_vertex != 0) {
    error = std::string("\"") + key + "\" holds " + std::to_string(out.size()) + " numbers, not a multiple of " +
            std::to_string(per_vertex);
    return false;
  }
  return true;
}

// Sets up the mesh from flat arrays, checking that they agree; `has_normals` decides whether the
// triangles are turned to their normals or the normals computed.
MeshResult Assemble(std::string name, std::vector<Vector3> positions, std::vector<Vector3> normals,
                    std::vector<Vector2> uvs, std::vector<Color> colors, std::vector<uint32_t> indices) {
  // Reads name by reference, so name must keep its value until the last check has passed.
  auto fail = [&](const std::string& why) { return MeshResult::Failure("mesh '" + name + "': " + why); };
  if (positions.empty()) return fail("no vertices");
  // Taken here because positions is moved from further down.
  const size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return fail("the normals do not match the vertices");
  if (!uvs.empty() && uvs.size() != n) return fail("the texture coordinates do not match the vertices");
  if (!colors.empty() && colors.size() != n) return fail("the colours do not match the vertices");
  // Without indices each run of three vertices is a triangle: 6 vertices get the indices 0 to 5,
  // which makes two triangles.
  if (indices.empty()) {
    if (n % 3 != 0) return fail("without indices the vertex count must be a multiple of 3");
    for (uint32_t i = 0; i < n; ++i) indices.push_back(i);
  }
  if (indices.size() % 3 != 0) return fail("the indices do not make whole triangles");
  // After this loop each index is below n, so looking up a vertex by index stays in bounds.
  for (uint32_t i : indices)
    if (i >= n) return fail("index " + std::to_string(i) + " is past the " + std::to_string(n) + " vertices");
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName(name);
  mesh->SetVertices(std::move(positions));
  // Must be read before the move below, which leaves normals in an unspecified state.
  const bool has_normals = !normals.empty();
  if (has_normals) mesh->SetNormals(std::move(normals));
  if (!uvs.empty()) mesh->SetUvs(std::move(uvs));
  if (!colors.empty()) mesh->SetColors(std::move(colors));
  mesh->SetIndices(std::move(indices));
  if (has_normals) {
    // Normals from data may be of any length; the shaders expect unit vectors.
    std::vector<Vector3> unit = mesh->Normals();
    // A zero normal has no direction to keep, so it becomes Up instead of being divided by its
    // zero length.
    for (Vector3& v : unit) v = v.SqrMagnitude() > 0 ? v.Normalized() : Vector3::Up();
    mesh->SetNormals(std::move(unit));
    mesh->OrientTrianglesToNormals();
  } else {
    // Needs the vertices and indices already set, since the normals are worked out from the
    // triangles.
    mesh->RecalculateNormals();
  }
  return mesh;
}

}  // namespace

// Reads the arrays as flat numbers, groups them into vectors and leaves the checks between arrays
// to Assemble. Other keys are ignored, and a missing "positions" surfaces there as "no vertices".
Result<std::shared_ptr<Mesh>> Mesh::FromJson(std::string_view json, std::string name) {
  // The last argument turns exceptions off: bad text gives a discarded value, which the next line
  // tests.
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return MeshResult::Failure("mesh '" + name + "': not a JSON object");
  std::string error;
  std::vector<float> p, nr, uv, col;
  // The chain stops at the first failure, so error describes the first bad array in this order.
  if (!ReadNumbers(doc, "positions", 3, p, error) || !ReadNumbers(doc, "normals", 3, nr, error) ||
      !ReadNumbers(doc, "uvs", 2, uv, error) || !ReadNumbers(doc, "colors", 4, col, error))
    return MeshResult::Failure("mesh '" + name + "': " + error);
  std::vector<uint32_t> indices;
  if (auto it = doc.find("indices"); it != doc.end()) {
    if (!it->is_array()) return MeshResult::Failure("mesh '" + name + "': \"indices\" is not an array");
    for (const auto& v : *it) {
      // Accepts whole numbers from 0 up. Both -1 and 1.0 are refused, the latter because JSON
      // stores it as a float.
      if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
        return MeshResult::Failure("mesh '" + name + "': \"indices\" holds something that is not an index");
      uint64_t i = v.get<uint64_t>();
      // Checked while still 64 bits wide: 4294967296 would otherwise wrap to 0 and point at a
      // valid vertex.
      if (i > UINT32_MAX) return MeshResult::Failure("mesh '" + name + "': index too large");
      indices.push_back(uint32_t(i));
    }
  }
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  for (size_t i = 0; i + 2 < p.size(); i += 3) positions.push_back({p[i], p[i + 1], p[i + 2]});
  for (size_t i = 0; i + 2 < nr.size(); i += 3) normals.push_back({nr[i], nr[i + 1], nr[i + 2]});
  for (size_t i = 0; i + 1 < uv.size(); i += 2) uvs.push_back({uv[i], uv[i + 1]});
  for (size_t i = 0; i + 3 < col.size(); i += 4) colors.push_back({col[i], col[i + 1], col[i + 2], col[i + 3]});
  return Assemble(std::move(name), std::move(positions), std::move(normals), std::move(uvs), std::move(colors),
                  std::move(indices));
}

namespace {

// Succeeds only if the whole text is one finite number. "1.5x" fails because parsing stops before
// its end, and "inf" and "nan", which from_chars accepts, fail the last test.
bool ParseFloat(std::string_view s, float& out) {
  // std::from_chars for floats is in g++ 12.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// "v", "v/vt", "v//vn", "v/vt/vn" with 1-based or negative indices; 0 means absent.
bool ParseFaceCorner(std::string_view s, const size_t counts[3], long out[3]) {
  // Parts that are left out stay 0. The results are 1-based for this reason, so 0 can mean absent
  // without clashing with the first element.
  out[0] = out[1] = out[2] = 0;
  for (int k = 0; k < 3; ++k) {
    size_t slash = s.find('/');
    std::string_view part = s.substr(0, slash);
    if (!part.empty()) {
      long v = 0;
      auto r = std::from_chars(part.data(), part.data() + part.size(), v);
      if (r.ec != std::errc() || r.ptr != part.data() + part.size() || v == 0) return false;
      long count = long(counts[k]);
      // Positive indices count from the start, negative ones back from the newest element. With 8
      // vertices, 3 gives index 2 and -1 gives index 7, stored as 3 and 8.
      long index = v > 0 ? v - 1 : count + v;
      if (index < 0 || index >= count) return false;
      out[k] = index + 1;
    } else if (k == 0) {
      // The position is required; an empty second or third part, as in "v//vn", is just skipped.
      return false;
    }
    if (slash == std::string_view::npos) break;
    s = s.substr(slash + 1);
  }
  return true;
}

}  // namespace

// Reads line by line, collecting v, vt and vn as they come and turning faces into mesh vertices
// and triangles. Lines with other tags are skipped. The first bad line ends the load with its line
// number.
Result<std::shared_ptr<Mesh>> Mesh::FromObj(std::string_view obj, std::string name) {
  std::vector<Vector3> v, vn;
  std::vector<Vector2> vt;
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
  // Maps a position/uv/normal triple to its mesh vertex. OBJ indexes the three separately but a
  // mesh vertex has one of each, so a cube with 8 positions and a normal per face becomes 24
  // vertices.
  std::map<std::tuple<long, long, long>, uint32_t> corners;
  bool any_normal = false, any_uv = false;
  std::istringstream in{std::string(obj)};
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    return MeshResult::Failure("mesh '" + name + "' line " + std::to_string(number) + ": " + why);
  };
  while (std::getline(in, line)) {
    // Counted before blank lines and comments are skipped, so messages match the line numbers in
    // the text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string tag;
    if (!(words >> tag) || tag[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto floats = [&](size_t count, float* out) {
      // Extra numbers are allowed and ignored, such as a fourth value on a "v" line.
      if (args.size() < count) return false;
      for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(args[i], out[i])) return false;
      return true;
    };
    // OBJ is right-handed: mirroring x makes it left-handed (and the winding is fixed below).
    if (tag == "v") {
      float f[3];
      if (!floats(3, f)) return fail("a vertex needs three numbers");
      v.push_back({-f[0], f[1], f[2]});
    } else if (tag == "vn") {
      float f[3];
      if (!floats(3, f)) return fail("a normal needs three numbers");
      vn.push_back({-f[0], f[1], f[2]});
    } else if (tag == "vt") {
      float f[2];
      if (!floats(2, f)) return fail("a texture coordinate needs two numbers");
      vt.push_back({f[0], f[1]});
    } else if (tag == "f") {
      if (args.size() < 3) return fail("a face needs at least three corners");
      // Sizes as of this face: it can refer only to elements listed above it, and negative indices
      // count back from here.
      const size_t counts[3] = {v.size(), vt.size(), vn.size()};
      std::vector<uint32_t> face;
      for (const std::string& a : args) {
        long c[3];
        if (!ParseFaceCorner(a, counts, c)) return fail("bad face corner '" + a + "'");
        auto key = std::make_tuple(c[0], c[1], c[2]);
        auto it = corners.find(key);
        if (it == corners.end()) {
          positions.push_back(v[size_t(c[0] - 1)]);
          // Absent parts get a placeholder so that positions, uvs and normals stay the same
          // length, as Assemble requires.
          uvs.push_back(c[1] ? vt[size_t(c[1] - 1)] : Vector2{});
          normals.push_back(c[2] ? vn[size_t(c[2] - 1)] : Vector3{});
          any_uv |= c[1] != 0;
          any_normal |= c[2] != 0;
          it = corners.emplace(key, uint32_t(positions.size() - 1)).first;
        }
        face.push_back(it->second);
      }
      // Mirroring reversed the winding: fan the polygon the other way round.
      for (size_t i = 1; i + 1 < face.size(); ++i) indices.insert(indices.end(), {face[0], face[i + 1], face[i]});
    }
  }
  // Positions are added by faces, so text with "v" lines but no "f" lines also ends here.
  if (positions.empty()) return MeshResult::Failure("mesh '" + name + "': no faces");
  if (!any_uv) uvs.clear();
  // If no corner named a normal, the list is all placeholders. Emptying it makes Assemble compute
  // normals instead of taking them as given.
  if (!any_normal) normals.clear();
  return Assemble(std::move(name), std::move(positions), std::move(normals), std::move(uvs), {}, std::move(indices));
}

}  // namespace engine
