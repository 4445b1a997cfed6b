// The OpenGL ES 3.0 back end: draws the enabled cameras' views of the render world, the post pass
// and the UI batches. Everything GL lives in this file.
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/volume.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is uploaded as it is");

// The vertex of CPU-built world geometry.
struct ColoredVertex {
  Vector3 position;
  Vector2 uv;
  Color color;
};
static_assert(sizeof(ColoredVertex) == 9 * sizeof(float));

// The vertex of uploaded meshes: position, normal, uv, colour.
constexpr int kMeshFloats = 12;

GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

struct Program {
  GLuint id = 0;
  // Uniform locations by role; -1 when the program has none.
  GLint model = -1, view_proj = -1, normal_matrix = -1, color = -1, texture = -1, to_light = -1, light_color = -1,
        ambient = -1, rim = -1, emission = -1, camera_position = -1, fog = -1, fog_color = -1, fog_to_black = -1,
        screen = -1, aspect = -1, lens = -1, lens_center = -1, vignette = -1, vignette_color = -1,
        vignette_center = -1;

  bool Build(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
      glDeleteShader(v);
      return false;
    }
    id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id, sizeof log, nullptr, log);
      error = std::string("link: ") + log;
      glDeleteProgram(id);
      id = 0;
      return false;
    }
    auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
    model = at("u_model");
    view_proj = at("u_view_proj");
    normal_matrix = at("u_normal_matrix");
    color = at("u_color");
    texture = at("u_texture");
    to_light = at("u_to_light");
    light_color = at("u_light_color");
    ambient = at("u_ambient");
    rim = at("u_rim");
    emission = at("u_emission");
    camera_position = at("u_camera_position");
    fog = at("u_fog");
    fog_color = at("u_fog_color");
    fog_to_black = at("u_fog_to_black");
    screen = at("u_screen");
    aspect = at("u_aspect");
    lens = at("u_lens");
    lens_center = at("u_lens_center");
    vignette = at("u_vignette");
    vignette_color = at("u_vignette_color");
    vignette_center = at("u_vignette_center");
    glUseProgram(id);
    if (texture >= 0) glUniform1i(texture, 0);
    if (GLint scene = at("u_scene"); scene >= 0) glUniform1i(scene, 0);
    return true;
  }
};

// One plane of the view frustum: dot(n, p) + d >= 0 inside.
struct Plane {
  Vector3 n;
  float d;
};

void FrustumPlanes(const Matrix4x4& m, Plane out[6]) {
  auto row = [&](int r) { return Vector4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    Vector3 n{p[i].x, p[i].y, p[i].z};
    float len = n.Magnitude();
    if (len < 1e-12f) len = 1;
    out[i] = {n / len, p[i].w / len};
  }
}

bool SphereVisible(const Plane planes[6], Vector3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (Vector3::Dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

// What a transparent item draws with.
struct DrawState {
  const Texture* texture = nullptr;
  Color color = Color::White();
  BlendMode blend = BlendMode::ALPHA;
  bool fog = true;
  bool depth_write = false;
};

struct TransparentItem {
  int queue = kQueueTransparent;
  int sorting_order = 0;
  float distance = 0;
  size_t sequence = 0;
  // Either a mesh renderer (drawn with its own buffers) or a range of the frame's colored geometry.
  const MeshRenderer* mesh = nullptr;
  size_t first_index = 0, index_count = 0;
  DrawState state;
};

class GlRendererImpl final : public GlRenderer {
 public:
  bool Init(int width, int height, std::string& error) {
    generation_ = gpu::BeginGeneration();
    if (!lit_.Build(shaders::kMeshVertex, shaders::kLitFragment, error) ||
        !unlit_.Build(shaders::kMeshVertex, shaders::kUnlitFragment, error) ||
        !colored_.Build(shaders::kColoredVertex, shaders::kUnlitFragment, error) ||
        !ui_.Build(shaders::kUiVertex, shaders::kUiFragment, error) ||
        !post_.Build(shaders::kPostVertex, shaders::kPostFragment, error))
      return false;

    // Buffers for geometry built every frame.
    glGenVertexArrays(1, &colored_vao_);
    glGenBuffers(1, &colored_vbo_);
    glGenBuffers(1, &colored_ibo_);
    glBindVertexArray(colored_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, colored_vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, colored_ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), reinterpret_cast<void*>(5 * sizeof(float)));

    glGenVertexArrays(1, &ui_vao_);
    glGenBuffers(1, &ui_vbo_);
    glGenBuffers(1, &ui_ibo_);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(4 * sizeof(float)));

    glGenVertexArrays(1, &post_vao_);
    glBindVertexArray(0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Meshes without vertex colours read this constant.
    glVertexAttrib4f(3, 1, 1, 1, 1);
    SetDrawableSize(width, height);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
      error = "GL error " + std::to_string(e) + " while setting up";
      return false;
    }
    return true;
  }

  ~GlRendererImpl() override {
    // The context is still current: the window System detaches the renderer before destroying it.
    for (GLuint p : {lit_.id, unlit_.id, colored_.id, ui_.id, post_.id})
      if (p) glDeleteProgram(p);
    GLuint buffers[] = {colored_vbo_, colored_ibo_, ui_vbo_, ui_ibo_};
    glDeleteBuffers(4, buffers);
    GLuint arrays[] = {colored_vao_, ui_vao_, post_vao_};
    glDeleteVertexArrays(3, arrays);
    DestroyTarget();
    DeleteReleased();
    gpu::EndGeneration();
  }

  void SetDrawableSize(int width, int height) override {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
  }

  void Finish() override { glFinish(); }

  bool ReadPixels(PixelImage& out) override {
    out.width = width_;
    out.height = height_;
    out.rgba.resize(size_t(width_) * size_t(height_) * 4);
    std::vector<uint8_t> bottom_up(out.rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t row = size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(out.rgba.data() + size_t(y) * row, bottom_up.data() + size_t(height_ - 1 - y) * row, row);
    // The screen is opaque whatever alpha the blending left in the back buffer.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
  }

  void RenderFrame(const std::vector<std::pair<int, const UiBatch*>>& ui, RenderStats& stats) override {
    stats_ = &stats;
    DeleteReleased();
    const PostEffects fx = GatherPostEffects();
    const bool post = fx.Any() && EnsureTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, post ? fbo_ : 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    std::vector<Camera*> cameras = RenderWorld::Get().cameras.Items();
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth < b->Depth; });
    if (cameras.empty()) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* cam : cameras) DrawCamera(*cam);

    if (post) DrawPost(fx);
    DrawUi(ui);
    glBindVertexArray(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !reported_error_) {
      reported_error_ = true;
      Log::Error("Renderer: GL error " + std::to_string(e) + " during the frame");
    }
    stats_ = nullptr;
  }

 private:
  // ---- resources --------------------------------------------------------------------------

  void DeleteReleased() {
    for (const gpu::Released& r : gpu::TakeReleased()) {
      GLuint name = r.name;
      switch (r.kind) {
        case gpu::Kind::TEXTURE: glDeleteTextures(1, &name); break;
        case gpu::Kind::BUFFER: glDeleteBuffers(1, &name); break;
        case gpu::Kind::VERTEX_ARRAY: glDeleteVertexArrays(1, &name); break;
      }
    }
  }

  GLuint BindTexture(const Texture* t) {
    if (!t) t = Texture::White().get();
    Texture::GpuHandle& g = t->Gpu();
    if (g.generation != generation_) g = {};
    if (!g.name) {
      glGenTextures(1, &g.name);
      g.generation = generation_;
      glBindTexture(GL_TEXTURE_2D, g.name);
      const TextureOptions& o = t->Options();
      GLint mag = o.linear ? GL_LINEAR : GL_NEAREST;
      GLint min = o.mipmaps ? (o.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      GLint wrap = o.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->Pixels().data());
      if (o.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
      g.uploaded_version = t->Version();
      t->ClearDirty();
      return g.name;
    }
    glBindTexture(GL_TEXTURE_2D, g.name);
    if (g.uploaded_version != t->Version()) {
      // Only the changed block goes up (the glyph atlas changes a little at a time).
      const Texture::Region& r = t->DirtyRect();
      if (r.w > 0 && r.h > 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t->Width());
        const uint8_t* start = t->Pixels().data() + (size_t(r.y) * size_t(t->Width()) + size_t(r.x)) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, start);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->Width(), t->Height(), GL_RGBA, GL_UNSIGNED_BYTE, t->Pixels().data());
      }
      if (t->Options().mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
      g.uploaded_version = t->Version();
      t->ClearDirty();
    }
    return g.name;
  }

  // Binds the mesh's vertex array, uploading it first when it changed.
  bool BindMesh(const Mesh& mesh) {
    if (mesh.Indices().empty() || mesh.VertexCount() == 0) return false;
    Mesh::GpuHandle& g = mesh.Gpu();
    if (g.generation != generation_) g = {};
    if (!g.vertex_array) {
      g.generation = generation_;
      glGenVertexArrays(1, &g.vertex_array);
      glGenBuffers(1, &g.vertex_buffer);
      glGenBuffers(1, &g.index_buffer);
      glBindVertexArray(g.vertex_array);
      glBindBuffer(GL_ARRAY_BUFFER, g.vertex_buffer);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.index_buffer);
      const GLsizei stride = kMeshFloats * sizeof(float);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    } else {
      glBindVertexArray(g.vertex_array);
    }
    if (g.uploaded_version != mesh.Version()) {
      const size_t n = mesh.VertexCount();
      scratch_.resize(n * kMeshFloats);
      const auto& p = mesh.Vertices();
      const auto& nr = mesh.Normals();
      const auto& uv = mesh.Uvs();
      const auto& col = mesh.Colors();
      for (size_t i = 0; i < n; ++i) {
        float* v = &scratch_[i * kMeshFloats];
        Color c = col.empty() ? Color::White() : col[i];
        const float values[kMeshFloats] = {p[i].x, p[i].y, p[i].z, nr[i].x, nr[i].y, nr[i].z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a};
        std::memcpy(v, values, sizeof values);
      }
      glBindBuffer(GL_ARRAY_BUFFER, g.vertex_buffer);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(float)), scratch_.data(), GL_STATIC_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.Indices().size() * sizeof(uint32_t)), mesh.Indices().data(),
                   GL_STATIC_DRAW);
      g.uploaded_version = mesh.Version();
    }
    return true;
  }

  bool EnsureTarget() {
    if (fbo_ && target_width_ == width_ && target_height_ == height_) return true;
    DestroyTarget();
    glGenTextures(1, &target_color_);
    glBindTexture(GL_TEXTURE_2D, target_color_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &target_depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, target_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      if (!reported_target_) Log::Error("Renderer: the off-screen target is incomplete; post-processing is off");
      reported_target_ = true;
      DestroyTarget();
      return false;
    }
    target_width_ = width_;
    target_height_ = height_;
    return true;
  }

  void DestroyTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (target_color_) glDeleteTextures(1, &target_color_);
    if (target_depth_) glDeleteRenderbuffers(1, &target_depth_);
    fbo_ = target_color_ = target_depth_ = 0;
    target_width_ = target_height_ = 0;
  }

  // ---- the 3D pass ------------------------------------------------------------------------

  void SetBlend(BlendMode mode) {
    switch (mode) {
      case BlendMode::OPAQUE:
        glDisable(GL_BLEND);
        break;
      case BlendMode::ALPHA:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::ADDITIVE:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
  }

  static BlendMode BlendOf(const Material& m) {
    if (m.GetFloat("_Additive") > 0.5f) return BlendMode::ADDITIVE;
    return m.Blend();
  }

  void SetFrameUniforms(const Program& p, bool fog) {
    const RenderSettings& rs = RenderSettings::Get();
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, view_proj_.m);
    if (p.camera_position >= 0) glUniform3f(p.camera_position, eye_.x, eye_.y, eye_.z);
    if (p.fog >= 0) {
      float mode = !fog || !rs.Fog ? 0.0f : rs.Mode == FogMode::LINEAR ? 1.0f : rs.Mode == FogMode::EXPONENTIAL ? 2.0f : 3.0f;
      glUniform4f(p.fog, mode, rs.FogStart, rs.FogEnd, rs.FogDensity);
      glUniform3f(p.fog_color, rs.FogColor.r, rs.FogColor.g, rs.FogColor.b);
    }
    if (p.ambient >= 0) glUniform3f(p.ambient, rs.AmbientColor.r, rs.AmbientColor.g, rs.AmbientColor.b);
    if (p.to_light >= 0) {
      glUniform3f(p.to_light, to_light_.x, to_light_.y, to_light_.z);
      glUniform3f(p.light_color, light_color_.r, light_color_.g, light_color_.b);
    }
  }

  void PickLight() {
    // The brightest enabled directional light; without one, a dim light from above.
    const Light* best = nullptr;
    float best_power = -1;
    for (const Light* l : RenderWorld::Get().lights.Items()) {
      float power = l->Intensity * (l->LightColor.r + l->LightColor.g + l->LightColor.b);
      if (power > best_power) {
        best = l;
        best_power = power;
      }
    }
    if (best) {
      to_light_ = -best->Direction().Normalized();
      light_color_ = best->LightColor * best->Intensity;
    } else {
      to_light_ = Vector3{0.3f, 1, -0.4f}.Normalized();
      light_color_ = Color(0.5f, 0.5f, 0.5f);
    }
  }

  void DrawMeshWith(const MeshRenderer& r, const Material& m, bool transparent) {
    const Mesh& mesh = *r.MeshAsset;
    const bool lit = m.Shader() == ShaderKind::LIT;
    const Program& p = lit ? lit_ : unlit_;
    if (current_program_ != &p) {
      glUseProgram(p.id);
      current_program_ = &p;
      SetFrameUniforms(p, m.Shader() != ShaderKind::SPRITE && m.Shader() != ShaderKind::UI);
    }
    const Matrix4x4& model = r.GetTransform().LocalToWorldMatrix();
    glUniformMatrix4fv(p.model, 1, GL_FALSE, model.m);
    // A mirrored transform turns the triangles' winding round.
    float det = model.At(0, 0) * (model.At(1, 1) * model.At(2, 2) - model.At(1, 2) * model.At(2, 1)) -
                model.At(0, 1) * (model.At(1, 0) * model.At(2, 2) - model.At(1, 2) * model.At(2, 0)) +
                model.At(0, 2) * (model.At(1, 0) * model.At(2, 1) - model.At(1, 1) * model.At(2, 0));
    glFrontFace(det < 0 ? GL_CW : GL_CCW);
    if (p.normal_matrix >= 0) {
      Matrix4x4 nm = model.Inverse().Transpose();
      const float n3[9] = {nm.m[0], nm.m[1], nm.m[2], nm.m[4], nm.m[5], nm.m[6], nm.m[8], nm.m[9], nm.m[10]};
      glUniformMatrix3fv(p.normal_matrix, 1, GL_FALSE, n3);
    }
    Color c = m.CombinedColor();
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    if (lit) {
      Color rim = m.GetColor("_RimColor");
      glUniform4f(p.rim, rim.r, rim.g, rim.b, std::max(m.GetFloat("_RimPower"), 0.01f));
      Color e = m.GetColor("_EmissionColor");
      glUniform3f(p.emission, e.r, e.g, e.b);
    } else if (p.fog_to_black >= 0) {
      glUniform1f(p.fog_to_black, BlendOf(m) == BlendMode::ADDITIVE ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    BindTexture(m.MainTexture());
    SetBlend(transparent ? (BlendOf(m) == BlendMode::OPAQUE ? BlendMode::ALPHA : BlendOf(m)) : BlendMode::OPAQUE);
    if (!BindMesh(mesh)) return;
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.Indices().size()), GL_UNSIGNED_INT, nullptr);
    ++stats_->draw_calls;
    stats_->triangles += int(mesh.TriangleCount());
  }

  // Appends a quad (corners counter-clockwise as seen by the camera) to the frame's geometry.
  void AddQuad(const Vector3 corners[4], const Vector2 uvs[4], Color color) {
    uint32_t base = uint32_t(colored_vertices_.size());
    for (int i = 0; i < 4; ++i) colored_vertices_.push_back({corners[i], uvs[i], color});
    colored_indices_.insert(colored_indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  size_t BeginItem() const { return colored_indices_.size(); }
  void EndItem(size_t first, DrawState state, int sorting_order, int queue, Vector3 centre) {
    size_t count = colored_indices_.size() - first;
    if (count == 0) return;
    TransparentItem item;
    item.queue = queue;
    item.sorting_order = sorting_order;
    item.distance = (centre - eye_).SqrMagnitude();
    item.sequence = transparent_.size();
    item.first_index = first;
    item.index_count = count;
    item.state = state;
    transparent_.push_back(item);
  }

  void AddSprite(const SpriteRenderer& s) {
    if (!s.SpriteAsset) return;
    const Material& m = s.DrawMaterial();
    Vector3 local[4];
    s.LocalCorners(local);
    const Matrix4x4& world = s.GetTransform().LocalToWorldMatrix();
    Vector3 c[4];
    for (int i = 0; i < 4; ++i) c[i] = world.MultiplyPoint3x4(local[i]);
    Vector4 uv = s.SpriteAsset->UvRect();
    float u0 = s.FlipX ? uv.z : uv.x, u1 = s.FlipX ? uv.x : uv.z;
    float v0 = s.FlipY ? uv.w : uv.y, v1 = s.FlipY ? uv.y : uv.w;
    const Vector2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    size_t first = BeginItem();
    AddQuad(c, uvs, s.SpriteColor);
    DrawState st;
    st.texture = s.SpriteAsset->texture ? s.SpriteAsset->texture.get() : m.MainTexture();
    st.color = m.CombinedColor();
    st.blend = BlendOf(m) == BlendMode::OPAQUE ? BlendMode::ALPHA : BlendOf(m);
    st.fog = m.Shader() != ShaderKind::SPRITE && m.Shader() != ShaderKind::UI;
    EndItem(first, st, s.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), s.WorldBounds().center);
  }

  void AddParticles(const ParticleSystem& ps, Vector3 cam_right, Vector3 cam_up) {
    if (ps.Particles().empty()) return;
    const Material& m = ps.DrawMaterial();
    const Matrix4x4 to_world = ps.SimulationToWorld();
    const bool world = ps.Space == SimulationSpace::WORLD;
    static const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    size_t first = BeginItem();
    // Back to front within the system, so soft particles blend in the right order.
    order_.clear();
    for (size_t i = 0; i < ps.Particles().size(); ++i) order_.push_back(uint32_t(i));
    std::vector<float>& depth = depth_scratch_;
    depth.resize(ps.Particles().size());
    for (size_t i = 0; i < ps.Particles().size(); ++i) {
      Vector3 p = world ? ps.Particles()[i].position : to_world.MultiplyPoint3x4(ps.Particles()[i].position);
      depth[i] = Vector3::Dot(p - eye_, view_forward_);
    }
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
    for (uint32_t i : order_) {
      const Particle& pt = ps.Particles()[i];
      Vector3 p = world ? pt.position : to_world.MultiplyPoint3x4(pt.position);
      float h = pt.size * 0.5f;
      Vector3 r = cam_right * h, u = cam_up * h;
      const Vector3 c[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
      AddQuad(c, uvs, pt.color);
    }
    DrawState st;
    st.texture = m.MainTexture();
    st.color = m.CombinedColor();
    st.blend = BlendOf(m) == BlendMode::OPAQUE ? BlendMode::ALPHA : BlendOf(m);
    st.fog = true;
    EndItem(first, st, ps.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), ps.WorldBounds().center);
  }

  void AddTrail(const TrailRenderer& t) {
    // The points, oldest first, then the head at the object's position.
    trail_points_.clear();
    for (const TrailPoint& p : t.Points()) trail_points_.push_back(p.position);
    Vector3 head = t.GetTransform().Position();
    if (trail_points_.empty() || (trail_points_.back() - head).SqrMagnitude() > 1e-10f) trail_points_.push_back(head);
    const size_t n = trail_points_.size();
    if (n < 2) return;
    const Material& m = t.DrawMaterial();
    size_t first = BeginItem();
    uint32_t base = uint32_t(colored_vertices_.size());
    for (size_t i = 0; i < n; ++i) {
      Vector3 p = trail_points_[i];
      Vector3 tangent = i + 1 < n ? trail_points_[i + 1] - trail_points_[i > 0 ? i - 1 : 0]
                                  : trail_points_[i] - trail_points_[i - 1];
      Vector3 side = Vector3::Cross(tangent, eye_ - p).Normalized();
      if (side.SqrMagnitude() < 0.5f) side = cam_right_;
      float along = 1.0f - float(i) / float(n - 1);  // 0 at the head
      float w = t.WidthAt(along) * 0.5f;
      Color c = t.ColorAt(along);
      colored_vertices_.push_back({p - side * w, {along, 0}, c});
      colored_vertices_.push_back({p + side * w, {along, 1}, c});
    }
    for (uint32_t i = 0; i + 1 < uint32_t(n); ++i) {
      uint32_t a = base + i * 2;
      colored_indices_.insert(colored_indices_.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    DrawState st;
    st.texture = m.MainTexture();
    st.color = m.CombinedColor();
    st.blend = BlendOf(m) == BlendMode::OPAQUE ? BlendMode::ALPHA : BlendOf(m);
    st.fog = true;
    EndItem(first, st, t.SortingOrder, std::max(m.RenderQueue(), kQueueTransparent), t.WorldBounds().center);
  }

  // A soft dark spot on the shadow plane under the renderer's bounds, fading with height.
  void AddBlobShadow(const Bounds& b) {
    const RenderSettings& rs = RenderSettings::Get();
    float height = b.Min().y - rs.ShadowPlaneY;
    float radius = std::max(b.extents.x, b.extents.z) * 1.3f;
    if (radius <= 0 || height < -b.Size().y) return;
    float fade = Mathf::Clamp01(1.0f - std::max(height, 0.0f) / (radius * 6.0f));
    if (fade <= 0) return;
    float y = rs.ShadowPlaneY + 0.01f;
    Vector3 c{b.center.x, y, b.center.z};
    // Counter-clockwise seen from above.
    const Vector3 q[4] = {c + Vector3{-radius, 0, -radius}, c + Vector3{-radius, 0, radius},
                          c + Vector3{radius, 0, radius}, c + Vector3{radius, 0, -radius}};
    static const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Color col = rs.ShadowColor;
    col.a *= fade;
    AddQuad(q, uvs, col);
  }

  void DrawCamera(Camera& cam) {
    current_program_ = nullptr;
    if (cam.ClearFlags == CameraClearFlags::SOLID_COLOR) {
      Color bg = cam.BackgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.ClearFlags == CameraClearFlags::DEPTH_ONLY) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    view_proj_ = cam.ViewProjectionMatrix();
    const Transform& ct = cam.GetTransform();
    eye_ = ct.Position();
    view_forward_ = ct.Forward();
    cam_right_ = ct.Right();
    const Vector3 cam_up = ct.Up();
    Plane planes[6];
    FrustumPlanes(view_proj_, planes);
    PickLight();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    colored_vertices_.clear();
    colored_indices_.clear();
    transparent_.clear();
    opaque_.clear();
    const RenderWorld& world = RenderWorld::Get();
    std::vector<Bounds> shadows;
    for (MeshRenderer* r : world.meshes.Items()) {
      if (!r->MeshAsset) continue;
      Bounds b = r->WorldBounds();
      if (r->CastShadow) shadows.push_back(b);
      if (!SphereVisible(planes, b.center, b.extents.Magnitude())) continue;
      const Material& m = r->DrawMaterial();
      if (m.Blend() == BlendMode::OPAQUE && m.RenderQueue() < 2500 && BlendOf(m) == BlendMode::OPAQUE) {
        opaque_.push_back({r, (b.center - eye_).SqrMagnitude()});
      } else {
        TransparentItem item;
        item.queue = m.RenderQueue();
        item.sorting_order = r->SortingOrder;
        item.distance = (b.center - eye_).SqrMagnitude();
        item.sequence = transparent_.size();
        item.mesh = r;
        transparent_.push_back(item);
      }
    }
    for (SpriteRenderer* s : world.sprites.Items()) {
      if (s->CastShadow) shadows.push_back(s->WorldBounds());
      Bounds b = s->WorldBounds();
      if (SphereVisible(planes, b.center, b.extents.Magnitude())) AddSprite(*s);
    }
    for (ParticleSystem* ps : world.particles.Items()) {
      Bounds b = ps->WorldBounds();
      if (SphereVisible(planes, b.center, b.extents.Magnitude())) AddParticles(*ps, cam_right_, cam_up);
    }
    for (TrailRenderer* t : world.trails.Items()) {
      Bounds b = t->WorldBounds();
      if (SphereVisible(planes, b.center, b.extents.Magnitude())) AddTrail(*t);
    }
    // Shadows draw right after the opaque pass: one item ahead of every transparent thing.
    size_t shadow_first = BeginItem();
    for (const Bounds& b : shadows) AddBlobShadow(b);
    const size_t shadow_count = colored_indices_.size() - shadow_first;

    // Opaque, front to back.
    std::sort(opaque_.begin(), opaque_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    glDepthMask(GL_TRUE);
    SetBlend(BlendMode::OPAQUE);
    for (const auto& [r, d] : opaque_) DrawMeshWith(*r, r->DrawMaterial(), false);

    // The frame's CPU-built geometry goes up in one piece.
    if (!colored_indices_.empty()) {
      glBindVertexArray(colored_vao_);
      glBindBuffer(GL_ARRAY_BUFFER, colored_vbo_);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colored_vertices_.size() * sizeof(ColoredVertex)), colored_vertices_.data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(colored_indices_.size() * sizeof(uint32_t)),
                   colored_indices_.data(), GL_STREAM_DRAW);
    }

    glFrontFace(GL_CCW);
    glDepthMask(GL_FALSE);
    if (shadow_count) {
      DrawState st;
      st.texture = Material::Builtin("Default-Particle")->MainTexture();
      st.blend = BlendMode::ALPHA;
      st.fog = true;
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      DrawColored(shadow_first, shadow_count, st);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Transparent: by queue, then sorting order, then back to front.
    std::sort(transparent_.begin(), transparent_.end(), [](const TransparentItem& a, const TransparentItem& b) {
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
      if (a.distance != b.distance) return a.distance > b.distance;
      return a.sequence < b.sequence;
    });
    for (const TransparentItem& item : transparent_) {
      if (item.mesh) {
        current_program_ = nullptr;
        glEnable(GL_CULL_FACE);
        DrawMeshWith(*item.mesh, item.mesh->DrawMaterial(), true);
        glFrontFace(GL_CCW);
      } else {
        DrawColored(item.first_index, item.index_count, item.state);
      }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
  }

  // CPU-built geometry (sprites, billboards, ribbons, shadows) is seen from both sides.
  void DrawColored(size_t first, size_t count, const DrawState& st) {
    glDisable(GL_CULL_FACE);
    if (current_program_ != &colored_) {
      glUseProgram(colored_.id);
      current_program_ = &colored_;
    }
    SetFrameUniforms(colored_, st.fog);
    glUniform4f(colored_.color, st.color.r, st.color.g, st.color.b, st.color.a);
    glUniform1f(colored_.fog_to_black, st.blend == BlendMode::ADDITIVE ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    BindTexture(st.texture);
    SetBlend(st.blend);
    glBindVertexArray(colored_vao_);
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)));
    ++stats_->draw_calls;
    stats_->triangles += int(count / 3);
  }

  // ---- post and UI ------------------------------------------------------------------------

  void DrawPost(const PostEffects& fx) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(post_.id);
    current_program_ = &post_;
    glUniform1f(post_.aspect, float(width_) / float(height_));
    glUniform4f(post_.lens, fx.lens_intensity / 100.0f * 0.5f, 1.0f / fx.lens_scale, fx.lens ? 1.0f : 0.0f, 0);
    glUniform2f(post_.lens_center, fx.lens_center.x, fx.lens_center.y);
    glUniform4f(post_.vignette, fx.vignette_intensity, fx.vignette_smoothness * 5.0f, fx.vignette_rounded ? 1.0f : 0.0f,
                fx.vignette ? 1.0f : 0.0f);
    glUniform3f(post_.vignette_color, fx.vignette_color.r, fx.vignette_color.g, fx.vignette_color.b);
    glUniform2f(post_.vignette_center, fx.vignette_center.x, fx.vignette_center.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target_color_);
    glBindVertexArray(post_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_->draw_calls;
  }

  void DrawUi(const std::vector<std::pair<int, const UiBatch*>>& ui) {
    if (ui.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    SetBlend(BlendMode::ALPHA);
    glUseProgram(ui_.id);
    current_program_ = &ui_;
    glUniform2f(ui_.screen, float(width_), float(height_));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    for (const auto& [order, batch] : ui) {
      if (!batch || batch->Empty()) continue;
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch->Vertices().size() * sizeof(UiVertex)), batch->Vertices().data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch->Indices().size() * sizeof(uint32_t)),
                   batch->Indices().data(), GL_STREAM_DRAW);
      for (const UiDrawCommand& cmd : batch->Commands()) {
        if (cmd.clipped) {
          int x0 = int(std::floor(cmd.clip.x)), y0 = int(std::floor(cmd.clip.y));
          int x1 = int(std::ceil(cmd.clip.x + cmd.clip.width)), y1 = int(std::ceil(cmd.clip.y + cmd.clip.height));
          if (x1 <= x0 || y1 <= y0) continue;
          glEnable(GL_SCISSOR_TEST);
          glScissor(x0, y0, x1 - x0, y1 - y0);
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
        BindTexture(cmd.texture);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(cmd.first_index * sizeof(uint32_t)));
        ++stats_->draw_calls;
        stats_->triangles += int(cmd.index_count / 3);
      }
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  uint64_t generation_ = 0;
  int width_ = 1, height_ = 1;
  Program lit_, unlit_, colored_, ui_, post_;
  const Program* current_program_ = nullptr;
  GLuint colored_vao_ = 0, colored_vbo_ = 0, colored_ibo_ = 0;
  GLuint ui_vao_ = 0, ui_vbo_ = 0, ui_ibo_ = 0;
  GLuint post_vao_ = 0;
  GLuint fbo_ = 0, target_color_ = 0, target_depth_ = 0;
  int target_width_ = 0, target_height_ = 0;
  bool reported_error_ = false, reported_target_ = false;
  RenderStats* stats_ = nullptr;

  // Per camera.
  Matrix4x4 view_proj_;
  Vector3 eye_, view_forward_, cam_right_;
  Vector3 to_light_;
  Color light_color_;
  std::vector<std::pair<const MeshRenderer*, float>> opaque_;
  std::vector<TransparentItem> transparent_;
  std::vector<ColoredVertex> colored_vertices_;
  std::vector<uint32_t> colored_indices_;
  std::vector<uint32_t> order_;
  std::vector<float> depth_scratch_;
  std::vector<Vector3> trail_points_;
  std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<GlRenderer> MakeGlRenderer(int drawable_width, int drawable_height, std::string& error) {
  auto r = std::make_unique<GlRendererImpl>();
  if (!r->Init(drawable_width, drawable_height, error)) return nullptr;
  return r;
}

}  // namespace engine
