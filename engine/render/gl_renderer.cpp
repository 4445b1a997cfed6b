// The OpenGL ES 3.0 back end: uploads and draws a frame's DrawList (built on the CPU by
// FrameBuilder): the cameras' passes, the post pass and the UI batches. Everything GL lives in
// this file.
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"

namespace engine {

namespace {

static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is uploaded as it is");

static_assert(sizeof(ColoredVertex) == 9 * sizeof(float), "ColoredVertex is uploaded as it is");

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

  void RenderFrame(const DrawList& frame, RenderStats& stats) override {
    stats_ = &stats;
    frame_ = &frame;
    DeleteReleased();
    const bool post = frame.post.Any() && EnsureTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, post ? fbo_ : 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    if (frame.cameras.empty()) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The frame's CPU-built geometry goes up in one piece; every camera draws its own ranges.
    if (!frame.indices.empty()) {
      glBindVertexArray(colored_vao_);
      glBindBuffer(GL_ARRAY_BUFFER, colored_vbo_);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(ColoredVertex)), frame.vertices.data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices.size() * sizeof(uint32_t)), frame.indices.data(),
                   GL_STREAM_DRAW);
    }
    for (const CameraPass& pass : frame.cameras) DrawCamera(pass);

    if (post) DrawPost(frame.post);
    DrawUi(frame.ui);
    glBindVertexArray(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !reported_error_) {
      reported_error_ = true;
      Log::Error("Renderer: GL error " + std::to_string(e) + " during the frame");
    }
    stats_ = nullptr;
    frame_ = nullptr;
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

  void SetFrameUniforms(const Program& p, bool fog) {
    const RenderSettings& rs = frame_->settings;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, view_proj_.m);
    if (p.camera_position >= 0) glUniform3f(p.camera_position, eye_.x, eye_.y, eye_.z);
    if (p.fog >= 0) {
      float mode = !fog || !rs.Fog ? 0.0f : rs.Mode == FogMode::LINEAR ? 1.0f : rs.Mode == FogMode::EXPONENTIAL ? 2.0f : 3.0f;
      glUniform4f(p.fog, mode, rs.FogStart, rs.FogEnd, rs.FogDensity);
      glUniform3f(p.fog_color, rs.FogColor.r, rs.FogColor.g, rs.FogColor.b);
    }
    if (p.ambient >= 0) glUniform3f(p.ambient, rs.AmbientColor.r, rs.AmbientColor.g, rs.AmbientColor.b);
    if (p.to_light >= 0) {
      const Vector3 l = frame_->to_light;
      const Color c = frame_->light_color;
      glUniform3f(p.to_light, l.x, l.y, l.z);
      glUniform3f(p.light_color, c.r, c.g, c.b);
    }
  }

  void DrawMesh(const MeshDraw& d, bool transparent) {
    const Program& p = d.lit ? lit_ : unlit_;
    if (current_program_ != &p) {
      glUseProgram(p.id);
      current_program_ = &p;
      SetFrameUniforms(p, d.fog);
    }
    glUniformMatrix4fv(p.model, 1, GL_FALSE, d.model.m);
    glFrontFace(d.mirrored ? GL_CW : GL_CCW);
    if (d.lit && p.normal_matrix >= 0) glUniformMatrix3fv(p.normal_matrix, 1, GL_FALSE, d.normal_matrix);
    glUniform4f(p.color, d.color.r, d.color.g, d.color.b, d.color.a);
    if (d.lit) {
      glUniform4f(p.rim, d.rim.r, d.rim.g, d.rim.b, d.rim_power);
      glUniform3f(p.emission, d.emission.r, d.emission.g, d.emission.b);
    } else if (p.fog_to_black >= 0) {
      glUniform1f(p.fog_to_black, d.fog_to_black ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    BindTexture(d.texture);
    SetBlend(transparent ? d.blend : BlendMode::OPAQUE);
    if (!BindMesh(*d.mesh)) return;
    glDrawElements(GL_TRIANGLES, GLsizei(d.mesh->Indices().size()), GL_UNSIGNED_INT, nullptr);
    stats_->Add(DrawKind::MESH, int(d.mesh->VertexCount()), int(d.mesh->TriangleCount()));
  }

  void DrawCamera(const CameraPass& pass) {
    const DrawList& frame = *frame_;
    current_program_ = nullptr;
    if (pass.clear_flags == CameraClearFlags::SOLID_COLOR) {
      Color bg = pass.background;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clear_flags == CameraClearFlags::DEPTH_ONLY) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    view_proj_ = pass.view_proj;
    eye_ = pass.eye;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // Opaque, front to back.
    glDepthMask(GL_TRUE);
    SetBlend(BlendMode::OPAQUE);
    for (uint32_t i = 0; i < pass.opaque_count; ++i) DrawMesh(frame.meshes[frame.opaque[pass.first_opaque + i]], false);

    glFrontFace(GL_CCW);
    glDepthMask(GL_FALSE);
    if (pass.shadow >= 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      DrawColored(frame.colored[size_t(pass.shadow)]);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    for (uint32_t i = 0; i < pass.transparent_count; ++i) {
      const TransparentDraw& t = frame.transparent[pass.first_transparent + i];
      if (t.is_mesh) {
        current_program_ = nullptr;
        glEnable(GL_CULL_FACE);
        DrawMesh(frame.meshes[t.index], true);
        glFrontFace(GL_CCW);
      } else {
        DrawColored(frame.colored[t.index]);
      }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
  }

  // CPU-built geometry (sprites, billboards, ribbons, shadows) is seen from both sides.
  void DrawColored(const ColoredDraw& d) {
    const DrawState& st = d.state;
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
    glDrawElements(GL_TRIANGLES, GLsizei(d.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(d.first_index) * sizeof(uint32_t)));
    stats_->Add(d.kind, int(d.vertex_count), int(d.index_count / 3));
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
    stats_->Add(DrawKind::POST, 3, 0);
  }

  void DrawUi(std::span<const std::pair<int, const UiBatch*>> ui) {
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
      // The batch's vertices are counted with its first command drawn.
      int vertices = int(batch->Vertices().size());
      for (const UiDrawCommand& cmd : batch->Commands()) {
        if (cmd.clipped) {
          int x, y, w, h;
          if (!UiScissor(cmd, x, y, w, h)) continue;
          glEnable(GL_SCISSOR_TEST);
          glScissor(x, y, w, h);
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
        BindTexture(cmd.texture);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(cmd.first_index * sizeof(uint32_t)));
        stats_->Add(DrawKind::UI, vertices, int(cmd.index_count / 3));
        vertices = 0;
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
  // During RenderFrame.
  RenderStats* stats_ = nullptr;
  const DrawList* frame_ = nullptr;
  // Per camera.
  Matrix4x4 view_proj_;
  Vector3 eye_;
  std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<GlRenderer> MakeGlRenderer(int drawable_width, int drawable_height, std::string& error) {
  auto r = std::make_unique<GlRendererImpl>();
  if (!r->Init(drawable_width, drawable_height, error)) return nullptr;
  return r;
}

}  // namespace engine
