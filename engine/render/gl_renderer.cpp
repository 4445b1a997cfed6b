// The OpenGL ES 3.0 back end: uploads and draws a frame's DrawList (built on the CPU by
// FrameBuilder): the cameras' passes, the post pass and the UI batches. Everything GL lives in
// this file.
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// Turns one DrawList into GL calls on the default framebuffer. MakeGlRenderer builds the programs
// and vertex arrays, and each RenderFrame then frees released GL names, uploads the frame's shared
// geometry, draws the cameras in list order, and adds the post pass and the UI. Textures and
// meshes upload themselves when a draw first binds them or finds their version changed; their GL
// names live in handles on those objects, tagged with this renderer's generation. The draw methods
// lean on state set by their caller: the frame and stats pointers, the camera matrix and the
// program in use. GL calls need the context current on the calling thread.
static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is uploaded as it is");

// Three floats of position, two of uv and four of colour make 36 bytes. A new or reordered field
// needs the same change to the attribute offsets set in Init, or the shaders read the wrong
// numbers.
static_assert(sizeof(ColoredVertex) == 9 * sizeof(float), "ColoredVertex is uploaded as it is");

// The vertex of uploaded meshes: position, normal, uv, colour.
constexpr int kMeshFloats = 12;

// Uploads the mipmap levels below level 0 of the bound texture, each texel the mean of the 2 x 2
// texels above it (the last row or column of an odd size folds into its neighbour). Made here
// rather than by glGenerateMipmap: a driver that builds them with a shader of its own (Mesa's
// software one does) compiles that shader at its first call, a stall of tens of milliseconds in
// the frame that first draws a mipmapped texture.
void UploadMipLevels(const uint8_t* rgba, int width, int height) {
  // Copies the whole base level, so rgba must hold width * height * 4 bytes.
  std::vector<uint8_t> above(rgba, rgba + size_t(width) * size_t(height) * 4), below;
  // Runs until both sides are 1, since a mipmapped filter needs the full chain. An 8 x 2 texture
  // gets 4 x 1, 2 x 1 and 1 x 1; a 1 x 1 texture gets no further level.
  for (int level = 1; width > 1 || height > 1; ++level) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    below.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y) {
      // The clamp matters once a side has shrunk to 1: going from 4 x 1 to 2 x 1, row 1 does not
      // exist, so y1 becomes 0 and the single row counts twice in the mean.
      const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
      for (int x = 0; x < w; ++x) {
        const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int xx, int yy) { return unsigned(above[(size_t(yy) * size_t(width) + size_t(xx)) * 4 + size_t(c)]); };
          // Adding 2 before the division rounds to nearest: 0, 0, 1, 1 gives (2 + 2) / 4 = 1
          // rather than 0. The sum is unsigned, so four texels of 255 make 1022 and still divide
          // to 255 without wrapping.
          below[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
      }
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
    // This level becomes the source of the next one, and the old source's memory is reused for the
    // result.
    above.swap(below);
    width = w;
    height = h;
  }
}

// The internal format here and the pixel format below must stay a matching pair: GL_R8 goes with
// GL_RED at one byte a pixel, GL_RGBA8 with GL_RGBA at four.
GLint InternalFormat(const Texture& t) { return t.Options().Format == TextureFormat::COVERAGE8 ? GL_R8 : GL_RGBA8; }
GLenum PixelFormat(const Texture& t) { return t.Options().Format == TextureFormat::COVERAGE8 ? GL_RED : GL_RGBA; }

// The mip levels of the bound texture: made on the CPU for RGBA textures; a coverage texture (one
// byte a pixel) leaves them to the driver.
void UploadMips(const Texture& t) {
  // The driver derives its levels from level 0, so that level must be uploaded first. The other
  // branch reads the CPU pixels, so it must run before they are released.
  if (t.Options().Format == TextureFormat::COVERAGE8) glGenerateMipmap(GL_TEXTURE_2D);
  else UploadMipLevels(t.Pixels().data(), t.Width(), t.Height());
}

// Returns 0 with the compiler's log in error when the source does not compile; the failed shader
// is already deleted then, so the caller has nothing to free.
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

// A linked program with its uniform locations looked up once. All programs share one set of roles,
// so a location stays -1 where a shader lacks that uniform; GL ignores a write to -1, which is why
// some callers skip the check. It has no destructor: the renderer deletes Id.
struct Program {
  GLuint Id = 0;
  // Uniform locations by role; -1 when the program has none.
  GLint Model = -1, ViewProj = -1, NormalMatrix = -1, Color = -1, Texture = -1, ToLight = -1, LightColor = -1,
        Ambient = -1, Rim = -1, Emission = -1, CameraPosition = -1, Fog = -1, FogColor = -1, FogToBlack = -1,
        Screen = -1, Aspect = -1, Lens = -1, LensCenter = -1, Vignette = -1, VignetteColor = -1,
        VignetteCenter = -1;

  // Compiles, links, then looks up the uniforms. On failure it leaves Id at 0 and frees what it
  // made, so a half-built renderer can still be destroyed normally.
  bool Build(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
      glDeleteShader(v);
      return false;
    }
    Id = glCreateProgram();
    glAttachShader(Id, v);
    glAttachShader(Id, f);
    glLinkProgram(Id);
    // Deleting an attached shader only marks it; GL frees it along with the program, so nobody has
    // to keep the two names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(Id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(Id, sizeof log, nullptr, log);
      error = std::string("link: ") + log;
      glDeleteProgram(Id);
      Id = 0;
      return false;
    }
    auto at = [&](const char* name) { return glGetUniformLocation(Id, name); };
    Model = at("u_model");
    ViewProj = at("u_view_proj");
    NormalMatrix = at("u_normal_matrix");
    Color = at("u_color");
    Texture = at("u_texture");
    ToLight = at("u_to_light");
    LightColor = at("u_light_color");
    Ambient = at("u_ambient");
    Rim = at("u_rim");
    Emission = at("u_emission");
    CameraPosition = at("u_camera_position");
    Fog = at("u_fog");
    FogColor = at("u_fog_color");
    FogToBlack = at("u_fog_to_black");
    Screen = at("u_screen");
    Aspect = at("u_aspect");
    Lens = at("u_lens");
    LensCenter = at("u_lens_center");
    Vignette = at("u_vignette");
    VignetteColor = at("u_vignette_color");
    VignetteCenter = at("u_vignette_center");
    // glUniform1i writes to the program in use, so the program is bound before its samplers are
    // pointed at texture unit 0, the unit every draw here binds to. This is set once, as uniform
    // values stay with the program.
    glUseProgram(Id);
    if (Texture >= 0) glUniform1i(Texture, 0);
    if (GLint scene = at("u_scene"); scene >= 0) glUniform1i(scene, 0);
    return true;
  }
};

// Owns the programs, the streaming buffers and the post target, but not the GL names of textures
// and meshes: those sit in handles on the objects and come back through the gpu release list.
class GlRendererImpl final : public GlRenderer {
 public:
  // May stop halfway with the reason in error. The destructor then cleans up, which works because
  // names not yet made are 0 and GL's delete calls ignore 0.
  bool Init(int width, int height, std::string& error) {
    // Taken before anything can fail, so that the EndGeneration in the destructor has its
    // counterpart even when a shader does not build.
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
    // The index buffer binding is stored in the vertex array, so later code only has to bind
    // colored_vao_ to reach colored_ibo_. The GL_ARRAY_BUFFER binding is not stored there and is
    // made again before each upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, colored_ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), reinterpret_cast<void*>(0));
    // Location 1 is skipped: meshes put their normal there and this geometry has none. The uv and
    // colour keep the same locations, 2 and 3, in both layouts.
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

    // Stays without attributes or buffers; the post pass draws three vertices that read no vertex
    // data.
    glGenVertexArrays(1, &post_vao_);
    glBindVertexArray(0);

    // Rows are uploaded tightly packed. With GL's default alignment of 4, a one-byte-a-pixel
    // texture 5 wide would be read as 8 bytes a row and come out skewed.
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
    for (GLuint p : {lit_.Id, unlit_.Id, colored_.Id, ui_.Id, post_.Id})
      if (p) glDeleteProgram(p);
    GLuint buffers[] = {colored_vbo_, colored_ibo_, ui_vbo_, ui_ibo_};
    glDeleteBuffers(4, buffers);
    GLuint arrays[] = {colored_vao_, ui_vao_, post_vao_};
    glDeleteVertexArrays(3, arrays);
    DestroyTarget();
    // Released names belong to this context, so they go while the generation is still open.
    DeleteReleased();
    gpu::EndGeneration();
  }

  void SetDrawableSize(int width, int height) override {
    // At least 1 each way, so a window of no size gives neither an empty target nor a division by
    // zero in the post pass's aspect. The target itself is remade later, when EnsureTarget sees
    // the new size.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
  }

  void Finish() override { glFinish(); }

  bool ReadPixels(PixelImage& out) override {
    out.Width = width_;
    out.Height = height_;
    out.Rgba.resize(size_t(width_) * size_t(height_) * 4);
    // GL returns the bottom row first, so the picture is read into a second buffer and copied in
    // reverse: at height 3, output row 0 comes from row 2. On false, out already has its new size
    // but not the picture.
    std::vector<uint8_t> bottom_up(out.Rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t row = size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(out.Rgba.data() + size_t(y) * row, bottom_up.data() + size_t(height_ - 1 - y) * row, row);
    // The screen is opaque whatever alpha the blending left in the back buffer.
    for (size_t i = 3; i < out.Rgba.size(); i += 4) out.Rgba[i] = 255;
    return true;
  }

  // Both pointers stay set only for the length of this call, and the private draw methods read
  // them, so those methods must not be called from elsewhere.
  void RenderFrame(const DrawList& frame, RenderStats& stats) override {
    stats_ = &stats;
    frame_ = &frame;
    DeleteReleased();
    // Decided before the cameras draw: if the target cannot be made, the frame goes out without
    // effects. EnsureTarget leaves framebuffer 0 bound or untouched, and the next line binds it in
    // either case.
    const bool post = frame.Post.Any() && EnsureTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor box and the write masks, so these are reset before a clear; a
    // leftover scissor would clear just part of the screen.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // With no camera nothing else clears, and the UI would be drawn over whatever the back buffer
    // held.
    if (frame.Cameras.empty()) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The frame's CPU-built geometry goes up in one piece; every camera draws its own ranges.
    if (!frame.Indices.empty()) {
      // The vertex array is bound first because the index upload goes to whichever index buffer
      // the bound array holds; with a mesh's array still bound it would overwrite that mesh's
      // indices.
      glBindVertexArray(colored_vao_);
      glBindBuffer(GL_ARRAY_BUFFER, colored_vbo_);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.Vertices.size() * sizeof(ColoredVertex)), frame.Vertices.data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.Indices.size() * sizeof(uint32_t)), frame.Indices.data(),
                   GL_STREAM_DRAW);
    }
    for (const CameraPass& pass : frame.Cameras) DrawCamera(pass);

    if (post) DrawPost(frame.Post);
    DrawUi(frame.Ui);
    glBindVertexArray(0);
    // Logged once in the renderer's life, so a fault that repeats each frame does not flood the
    // log.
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
    // Frees names handed over since the last call. It runs here because GL objects can be deleted
    // only with the context current.
    for (const gpu::Released& r : gpu::TakeReleased()) {
      GLuint name = r.Name;
      switch (r.Kind) {
        case gpu::Kind::TEXTURE: glDeleteTextures(1, &name); break;
        case gpu::Kind::BUFFER: glDeleteBuffers(1, &name); break;
        case gpu::Kind::VERTEX_ARRAY: glDeleteVertexArrays(1, &name); break;
      }
    }
  }

  // Leaves the texture bound to the active unit and returns its name; null stands for the white
  // texture, so an untextured draw keeps its plain colour. A first use uploads everything, a
  // changed version uploads the dirty block, and otherwise it only binds.
  GLuint BindTexture(const Texture* t) {
    if (!t) t = Texture::White().get();
    Texture::GpuHandle& g = t->Gpu();
    // A name from another generation belongs to a context this renderer does not own. It is
    // forgotten, not deleted, since the same number may now name something else here.
    if (g.Generation != generation_) g = {};
    if (!g.Name) {
      glGenTextures(1, &g.Name);
      g.Generation = generation_;
      glBindTexture(GL_TEXTURE_2D, g.Name);
      const TextureOptions& o = t->Options();
      GLint mag = o.Linear ? GL_LINEAR : GL_NEAREST;
      // A minifying filter that reads mipmaps makes a texture without them incomplete, so it is
      // chosen only when levels are uploaded below.
      GLint min = o.Mipmaps ? (o.Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      GLint wrap = o.Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      if (o.Format == TextureFormat::COVERAGE8) {
        // One channel, read as white whose alpha is that channel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
      }
      glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(*t), t->Width(), t->Height(), 0, PixelFormat(*t), GL_UNSIGNED_BYTE,
                   t->Pixels().data());
      if (o.Mipmaps) UploadMips(*t);
      g.UploadedVersion = t->Version();
      t->ClearDirty();
      // Must come last: the base upload and the CPU-made mip levels both read these pixels.
      t->ReleasePixels();  // the GPU has them; a PNG texture can decode them again if asked
      return g.Name;
    }
    glBindTexture(GL_TEXTURE_2D, g.Name);
    if (g.UploadedVersion != t->Version()) {
      // Only the changed block goes up (the glyph atlas changes a little at a time).
      const Texture::Region& r = t->DirtyRect();
      if (r.W > 0 && r.H > 0) {
        // The block is cut out of full-width rows, so GL is told the row length and steps a whole
        // texture row at a time. In a one-byte texture 256 wide, a block at X 10, Y 2 starts at
        // byte 522. The length goes back to 0 at once, or later uploads would step wrongly.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t->Width());
        const uint8_t* start =
            t->Pixels().data() + (size_t(r.Y) * size_t(t->Width()) + size_t(r.X)) * size_t(t->BytesPerPixel());
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.X, r.Y, r.W, r.H, PixelFormat(*t), GL_UNSIGNED_BYTE, start);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->Width(), t->Height(), PixelFormat(*t), GL_UNSIGNED_BYTE,
                        t->Pixels().data());
      }
      if (t->Options().Mipmaps) UploadMips(*t);
      g.UploadedVersion = t->Version();
      t->ClearDirty();
    }
    return g.Name;
  }

  // Binds the mesh's vertex array, uploading it first when it changed.
  bool BindMesh(const Mesh& mesh) {
    // Nothing to draw: the caller must skip its draw call, as no vertex array has been bound.
    if (mesh.Indices().empty() || mesh.VertexCount() == 0) return false;
    Mesh::GpuHandle& g = mesh.Gpu();
    if (g.Generation != generation_) g = {};
    if (!g.VertexArray) {
      g.Generation = generation_;
      glGenVertexArrays(1, &g.VertexArray);
      glGenBuffers(1, &g.VertexBuffer);
      glGenBuffers(1, &g.IndexBuffer);
      glBindVertexArray(g.VertexArray);
      glBindBuffer(GL_ARRAY_BUFFER, g.VertexBuffer);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.IndexBuffer);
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
      glBindVertexArray(g.VertexArray);
    }
    // A new handle normally differs in version, so the first upload and later changes share this
    // path. The arrays are interleaved into 12 floats a vertex; normals and uvs must be as long as
    // the positions, while missing colours become white.
    if (g.UploadedVersion != mesh.Version()) {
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
      glBindBuffer(GL_ARRAY_BUFFER, g.VertexBuffer);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(float)), scratch_.data(), GL_STATIC_DRAW);
      // Goes to this mesh's index buffer because its vertex array is bound in both branches above.
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.Indices().size() * sizeof(uint32_t)), mesh.Indices().data(),
                   GL_STATIC_DRAW);
      g.UploadedVersion = mesh.Version();
    }
    return true;
  }

  // The post pass reads the 3D picture from a colour texture the size of the screen. The scene is
  // drawn to the screen with the screen's own depth buffer and copied into the texture, so the
  // target needs no depth buffer of its own (at 540 x 960 that is 2 MB less).
  bool EnsureTarget() {
    // Kept from frame to frame and remade only when the drawable size changes.
    if (fbo_ && target_width_ == width_ && target_height_ == height_) return true;
    DestroyTarget();
    glGenTextures(1, &target_color_);
    glBindTexture(GL_TEXTURE_2D, target_color_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_color_, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      // Creation is tried again on each frame that wants effects, but the message is logged once.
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
    fbo_ = target_color_ = 0;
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
        // Alpha has its own factors so that an opaque picture stays opaque: source alpha 0.25 over
        // 1 gives 0.25 + 0.75 = 1. With the colour factors it would drop to 0.0625 + 0.75 =
        // 0.8125.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::ADDITIVE:
        glEnable(GL_BLEND);
        // Adds colour scaled by source alpha and keeps the alpha already there: 0.8 at alpha 0.5
        // over 0.4 gives 0.8.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
  }

  // Writes to the program in use, so p must be bound already. The matrix and eye are those
  // DrawCamera stored for the current pass.
  void SetFrameUniforms(const Program& p, bool fog) {
    const RenderSettings& rs = frame_->Settings;
    glUniformMatrix4fv(p.ViewProj, 1, GL_FALSE, view_proj_.m);
    if (p.CameraPosition >= 0) glUniform3f(p.CameraPosition, eye_.x, eye_.y, eye_.z);
    if (p.Fog >= 0) {
      // The shader gets the fog kind as a number: 0 none, 1 linear, 2 exponential, 3 any other
      // mode. Either the draw or the frame's settings can turn it off.
      float mode = !fog || !rs.Fog ? 0.0f : rs.Mode == FogMode::LINEAR ? 1.0f : rs.Mode == FogMode::EXPONENTIAL ? 2.0f : 3.0f;
      glUniform4f(p.Fog, mode, rs.FogStart, rs.FogEnd, rs.FogDensity);
      glUniform3f(p.FogColor, rs.FogColor.r, rs.FogColor.g, rs.FogColor.b);
    }
    if (p.Ambient >= 0) glUniform3f(p.Ambient, rs.AmbientColor.r, rs.AmbientColor.g, rs.AmbientColor.b);
    if (p.ToLight >= 0) {
      const Vector3 l = frame_->ToLight;
      const Color c = frame_->LightColor;
      glUniform3f(p.ToLight, l.x, l.y, l.z);
      glUniform3f(p.LightColor, c.r, c.g, c.b);
    }
  }

  void DrawMesh(const MeshDraw& d, bool transparent) {
    const Program& p = d.Lit ? lit_ : unlit_;
    if (current_program_ != &p) {
      glUseProgram(p.Id);
      current_program_ = &p;
      SetFrameUniforms(p, d.Fog);
    }
    glUniformMatrix4fv(p.Model, 1, GL_FALSE, d.Model.m);
    // A mirroring transform reverses the winding of the triangles; without the switch, back-face
    // culling would drop the sides that face the camera.
    glFrontFace(d.Mirrored ? GL_CW : GL_CCW);
    if (d.Lit && p.NormalMatrix >= 0) glUniformMatrix3fv(p.NormalMatrix, 1, GL_FALSE, d.NormalMatrix);
    glUniform4f(p.Color, d.Color.r, d.Color.g, d.Color.b, d.Color.a);
    if (d.Lit) {
      glUniform4f(p.Rim, d.Rim.r, d.Rim.g, d.Rim.b, d.RimPower);
      glUniform3f(p.Emission, d.Emission.r, d.Emission.g, d.Emission.b);
    } else if (p.FogToBlack >= 0) {
      glUniform1f(p.FogToBlack, d.FogToBlack ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    BindTexture(d.Texture);
    SetBlend(transparent ? d.Blend : BlendMode::OPAQUE);
    // The mesh's vertex array must be the last one bound before the draw. An empty mesh ends here
    // and is not counted in the stats.
    if (!BindMesh(*d.Mesh)) return;
    glDrawElements(GL_TRIANGLES, GLsizei(d.Mesh->Indices().size()), GL_UNSIGNED_INT, nullptr);
    stats_->Add(DrawKind::MESH, int(d.Mesh->VertexCount()), int(d.Mesh->TriangleCount()));
  }

  void DrawCamera(const CameraPass& pass) {
    const DrawList& frame = *frame_;
    // Null makes the first draw bind its program and load this camera's matrix; otherwise a
    // program left from the last camera would keep the old view.
    current_program_ = nullptr;
    // Any other flag clears nothing, so this camera draws over the colour and depth of the one
    // before.
    if (pass.ClearFlags == CameraClearFlags::SOLID_COLOR) {
      Color bg = pass.Background;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.ClearFlags == CameraClearFlags::DEPTH_ONLY) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    view_proj_ = pass.ViewProj;
    eye_ = pass.Eye;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // Opaque, front to back.
    glDepthMask(GL_TRUE);
    SetBlend(BlendMode::OPAQUE);
    for (uint32_t i = 0; i < pass.OpaqueCount; ++i) DrawMesh(frame.Meshes[frame.Opaque[pass.FirstOpaque + i]], false);

    glFrontFace(GL_CCW);
    // Transparent things are still tested against the opaque depth but do not write their own, so
    // they cannot cut holes in each other; how they overlap rests on the list's order.
    glDepthMask(GL_FALSE);
    if (pass.Shadow >= 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pulls the shadow slightly towards the viewer in depth, so that it wins the test against
      // the surface it lies on instead of flickering through it.
      glPolygonOffset(-1, -1);
      DrawColored(frame.Colored[size_t(pass.Shadow)]);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    for (uint32_t i = 0; i < pass.TransparentCount; ++i) {
      const TransparentDraw& t = frame.Transparent[pass.FirstTransparent + i];
      if (t.IsMesh) {
        // Makes DrawMesh load the frame uniforms again, with this mesh's own fog flag. Culling is
        // turned back on because DrawColored switches it off.
        current_program_ = nullptr;
        glEnable(GL_CULL_FACE);
        DrawMesh(frame.Meshes[t.Index], true);
        glFrontFace(GL_CCW);
      } else {
        DrawColored(frame.Colored[t.Index]);
      }
    }
    // The next camera's depth clear has no effect while depth writes are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
  }

  // CPU-built geometry (sprites, billboards, ribbons, shadows) is seen from both sides.
  void DrawColored(const ColoredDraw& d) {
    const DrawState& st = d.State;
    glDisable(GL_CULL_FACE);
    if (current_program_ != &colored_) {
      glUseProgram(colored_.Id);
      current_program_ = &colored_;
    }
    // Loaded for every draw, even with the program unchanged, because the fog flag can differ from
    // one item to the next.
    SetFrameUniforms(colored_, st.Fog);
    glUniform4f(colored_.Color, st.Color.r, st.Color.g, st.Color.b, st.Color.a);
    glUniform1f(colored_.FogToBlack, st.Blend == BlendMode::ADDITIVE ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    BindTexture(st.Texture);
    SetBlend(st.Blend);
    glBindVertexArray(colored_vao_);
    // With a buffer bound, the pointer argument is a byte offset into the frame's shared indices:
    // FirstIndex 12 starts at byte 48.
    glDrawElements(GL_TRIANGLES, GLsizei(d.IndexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(d.FirstIndex) * sizeof(uint32_t)));
    stats_->Add(d.Kind, int(d.VertexCount), int(d.IndexCount / 3));
  }
  // ---- post and UI ------------------------------------------------------------------------

  void DrawPost(const PostEffects& fx) {
    // The 3D picture, pixel for pixel, into the target; the pass then draws over the whole screen.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Source and target must have the same size, which EnsureTarget saw to earlier in the frame.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(post_.Id);
    current_program_ = &post_;
    glUniform1f(post_.Aspect, float(width_) / float(height_));
    // Packs the effect into one vector: LensIntensity 50 becomes 0.25 and LensScale 2 becomes 0.5,
    // with the on switch third. LensScale is a divisor and must not be 0. The vignette below has
    // its switch in the fourth place.
    glUniform4f(post_.Lens, fx.LensIntensity / 100.0f * 0.5f, 1.0f / fx.LensScale, fx.Lens ? 1.0f : 0.0f, 0);
    glUniform2f(post_.LensCenter, fx.LensCenter.x, fx.LensCenter.y);
    glUniform4f(post_.Vignette, fx.VignetteIntensity, fx.VignetteSmoothness * 5.0f, fx.VignetteRounded ? 1.0f : 0.0f,
                fx.Vignette ? 1.0f : 0.0f);
    glUniform3f(post_.VignetteColor, fx.VignetteColor.r, fx.VignetteColor.g, fx.VignetteColor.b);
    glUniform2f(post_.VignetteCenter, fx.VignetteCenter.x, fx.VignetteCenter.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target_color_);
    glBindVertexArray(post_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats_->Add(DrawKind::POST, 3, 0);
  }

  // Runs after the post pass, so the effects do not touch the UI. Batches are drawn in the order
  // given, without a depth test, so later ones cover earlier ones.
  void DrawUi(std::span<const std::pair<int, const UiBatch*>> ui) {
    if (ui.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    SetBlend(BlendMode::ALPHA);
    glUseProgram(ui_.Id);
    current_program_ = &ui_;
    glUniform2f(ui_.Screen, float(width_), float(height_));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    for (const auto& [order, batch] : ui) {
      if (!batch || batch->Empty()) continue;
      // All batches share one pair of buffers. Replacing the contents between draws is allowed: GL
      // finishes earlier draw calls with the data they were issued with.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch->Vertices().size() * sizeof(UiVertex)), batch->Vertices().data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch->Indices().size() * sizeof(uint32_t)),
                   batch->Indices().data(), GL_STREAM_DRAW);
      // The batch's vertices are counted with its first command drawn.
      int vertices = int(batch->Vertices().size());
      for (const UiDrawCommand& cmd : batch->Commands()) {
        if (cmd.Clipped) {
          int x, y, w, h;
          // No visible area, so the command is skipped; the vertex count stays pending for the
          // next command that does draw.
          if (!UiScissor(cmd, x, y, w, h)) continue;
          glEnable(GL_SCISSOR_TEST);
          glScissor(x, y, w, h);
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
        BindTexture(cmd.Texture);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.IndexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(cmd.FirstIndex * sizeof(uint32_t)));
        stats_->Add(DrawKind::UI, vertices, int(cmd.IndexCount / 3));
        // Later commands of the batch add 0, so its vertices are not counted twice.
        vertices = 0;
      }
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Compared with the number in each texture and mesh handle to tell this context's names from
  // stale ones.
  uint64_t generation_ = 0;
  int width_ = 1, height_ = 1;
  Program lit_, unlit_, colored_, ui_, post_;
  // The program whose frame uniforms are loaded for the current camera; null forces a reload. Code
  // that calls glUseProgram while drawing must keep it in step.
  const Program* current_program_ = nullptr;
  GLuint colored_vao_ = 0, colored_vbo_ = 0, colored_ibo_ = 0;
  GLuint ui_vao_ = 0, ui_vbo_ = 0, ui_ibo_ = 0;
  GLuint post_vao_ = 0;
  GLuint fbo_ = 0, target_color_ = 0;
  int target_width_ = 0, target_height_ = 0;
  bool reported_error_ = false, reported_target_ = false;
  // During RenderFrame.
  RenderStats* stats_ = nullptr;
  const DrawList* frame_ = nullptr;
  // Per camera.
  Matrix4x4 view_proj_;
  Vector3 eye_;
  // Interleaving buffer of BindMesh, kept so that mesh uploads reuse its memory.
  std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<GlRenderer> MakeGlRenderer(int drawable_width, int drawable_height, std::string& error) {
  auto r = std::make_unique<GlRendererImpl>();
  // On failure r goes out of scope, and its destructor frees whatever Init had made, which needs
  // the context still current.
  if (!r->Init(drawable_width, drawable_height, error)) return nullptr;
  return r;
}

}  // namespace engine
