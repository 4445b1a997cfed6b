/*
 * Holds the GLSL text of the renderer's programs as string constants, each a vertex or a fragment
 * stage. A vertex stage hands its v_ outputs to the fragment stage linked with it, so a name or
 * type changed on one side has to change on the other. The world fragment stages paste in the same
 * fog text and fade by the camera distance they compute from v_world. The post stage samples a
 * finished scene from u_scene, while the interface pair knows neither fog nor camera.
 */
#include "engine/render/gl_shaders.h"

namespace engine::shaders {

// Fog shared by every world shader: u_fog = (mode, start, end, density), mode 0 none, 1 linear,
// 2 exponential, 3 exponential squared; distance is measured from the camera.
#define BRANNOC_FOG_GLSL                                                        \
  "uniform vec4 u_fog;\n"                                                       \
  "uniform vec3 u_fog_color;\n"                                                 \
  "float FogAmount(float d) {\n"                                                \
  "  if (u_fog.x < 0.5) return 0.0;\n"                                          \
  "  if (u_fog.x < 1.5) return clamp((d - u_fog.y) / max(u_fog.z - u_fog.y, 1e-4), 0.0, 1.0);\n" \
  "  float e = u_fog.w * d;\n"                                                  \
  "  if (u_fog.x < 2.5) return 1.0 - exp(-e);\n"                                \
  "  return 1.0 - exp(-e * e);\n"                                               \
  "}\n"

// Normals go through their own matrix because u_model would tilt them off the surface under uneven
// scale. They leave here at whatever length results, and kLitFragment normalises them after
// interpolation. The attribute locations are a contract with the vertex arrays that feed this
// stage.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = u_normal_matrix * a_normal;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * world;
}
)";

// The version line has to come first and the float precision before the fog functions, so both
// precede the macro. Back faces flip their normal and are lit as if they faced the viewer. The rim
// grows towards the silhouette: facing 0.5 with power 2 adds a quarter of its colour. Emission
// joins before the fog, so distance hides glowing surfaces too, while alpha is never fogged.
const char* const kLitFragment = "#version 300 es\nprecision highp float;\n" BRANNOC_FOG_GLSL R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec3 u_to_light;      // unit vector towards the light
uniform vec3 u_light_color;   // colour times intensity
uniform vec3 u_ambient;
uniform vec4 u_rim;           // rgb colour, a power (no rim when the colour is black)
uniform vec3 u_emission;
uniform vec3 u_camera_position;
out vec4 o_color;
void main() {
  vec4 albedo = texture(u_texture, v_uv) * u_color * v_color;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, u_to_light), 0.0);
  vec3 c = albedo.rgb * (u_ambient + u_light_color * diffuse);
  vec3 to_eye = u_camera_position - v_world;
  float distance = length(to_eye);
  if (dot(u_rim.rgb, u_rim.rgb) > 0.0) {
    float facing = max(dot(n, to_eye / max(distance, 1e-4)), 0.0);
    c += u_rim.rgb * pow(1.0 - facing, u_rim.a);
  }
  c += u_emission;
  c = mix(c, u_fog_color, FogAmount(distance));
  o_color = vec4(c, albedo.a);
}
)";

// Location 1 stays unused so that position, uv and colour keep the numbers they have in
// kMeshVertex. With no model matrix, the position itself becomes v_world for the fog.
const char* const kColoredVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_world = a_position;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// Unlit meshes and the frame's colored geometry (the mesh vertex shader's normal goes unread).
const char* const kUnlitFragment = "#version 300 es\nprecision highp float;\n" BRANNOC_FOG_GLSL R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec3 u_camera_position;
uniform float u_fog_to_black;   // additive geometry fades to nothing rather than to the fog colour
out vec4 o_color;
void main() {
  vec4 c = texture(u_texture, v_uv) * u_color * v_color;
  float f = FogAmount(length(u_camera_position - v_world));
  c.rgb = mix(c.rgb, u_fog_to_black > 0.5 ? vec3(0.0) : u_fog_color, f);
  o_color = c;
}
)";

// Maps pixels to clip space: on a 1280 wide screen x = 0 gives -1, 640 gives 0 and 1280 gives 1. Y
// is not flipped, so 0 is the bottom edge. Both parts of u_screen must be non-zero.
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Tint and opacity come from the vertices alone, so one draw can mix colours but not textures.
const char* const kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

// Needs no attributes, just a draw of three vertices: ids 0, 1 and 2 give p = (0,0), (2,0) and
// (0,2), which land at (-1,-1), (3,-1) and (-1,3). The part on screen has uv from 0 to 1.
const char* const kPostVertex = R"(#version 300 es
out vec2 v_uv;
void main() {
  // One triangle covering the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With aspect 1 and k = 0.5 the factor at the centre is 1 / (1 + 0.5 * 2) = 0.5, so the middle
// looks twice as large. 1 + k * corner must stay above zero. The vignette measures from v_uv, not
// the bent uv, so it keeps its shape on screen.
const char* const kPostFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform sampler2D u_scene;
uniform float u_aspect;            // width / height
uniform vec4 u_lens;               // k, 1 / scale, enabled, unused
uniform vec2 u_lens_center;
uniform vec4 u_vignette;           // intensity, exponent, rounded, enabled
uniform vec3 u_vignette_color;
uniform vec2 u_vignette_center;
out vec4 o_color;
void main() {
  vec2 uv = v_uv;
  if (u_lens.z > 0.5) {
    // Radial distortion normalised so the screen's corners stay in place: r' = r (1 + k r^2) /
    // (1 + k R^2), R the corner radius. k > 0 magnifies the middle (barrel), k < 0 shrinks it.
    vec2 p = (uv - u_lens_center) * 2.0;
    p.x *= u_aspect;
    float corner = u_aspect * u_aspect + 1.0;
    float k = u_lens.x;
    p *= (1.0 + k * dot(p, p)) / (1.0 + k * corner) * u_lens.y;
    p.x /= u_aspect;
    uv = u_lens_center + p * 0.5;
  }
  vec3 c = texture(u_scene, uv).rgb;
  if (u_vignette.w > 0.5) {
    vec2 d = abs(v_uv - u_vignette_center) * u_vignette.x * 3.0;
    if (u_vignette.z > 0.5) d.x *= u_aspect;
    float keep = pow(clamp(1.0 - dot(d, d), 0.0, 1.0), u_vignette.y);
    c *= mix(u_vignette_color, vec3(1.0), keep);
  }
  o_color = vec4(c, 1.0);
}
)";

}  // namespace engine::shaders
