/*
 * Owns the SDL window and its OpenGL ES context, and connects them to the renderer, the screen
 * metrics, text input and the pointer and key translator. Start-up goes from video to window to
 * context to translator to renderer, and a failed step logs the reason, tears down what exists and
 * asks the app to quit with code 1. After that, platform events are drained into the translator
 * and rendering ends by swapping buffers. A null window marks both headless and failed runs, and
 * the event and render steps then do nothing.
 */
#include "engine/window/window_system.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/input/text_input.h"
#include "engine/render/render_system.h"
#include "engine/window/input_translator.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(WindowSystem, 1010);

// Holds the SDL and GL state behind the class. The handles are raw pointers owned here and
// released by Destroy. A non-null Window after OnStart implies that Translator exists too, because
// each failure path clears Window.
struct WindowSystem::Impl {
  SDL_Window* Window = nullptr;
  SDL_GLContext Context = nullptr;
  bool VideoStarted = false;
  std::unique_ptr<InputTranslator> Translator;
  std::string GlVersion, GlRenderer;
  int DrawableWidth = 0, DrawableHeight = 0;
  // Three separate reasons to pause, since they overlap: a window that is minimised and loses
  // focus stays paused after being restored until focus returns as well.
  bool Minimized = false, Unfocused = false, InBackground = false;

  // Needs a live window and a translator. It pushes one measurement to the translator, Screen and
  // the renderer, so that pointer positions and drawing agree on the pixel size. Calling it again
  // with the same size is harmless, which matters as a single resize can raise two events.
  void UpdateMetrics() {
    WindowMetrics m;
    SDL_GetWindowSize(Window, &m.WindowWidth, &m.WindowHeight);
    SDL_GL_GetDrawableSize(Window, &m.DrawableWidth, &m.DrawableHeight);
    Translator->SetMetrics(m);
    DrawableWidth = m.DrawableWidth;
    DrawableHeight = m.DrawableHeight;
    float dpi = 96;
    float ddpi = 0;
    // SDL returns 0 on success; when the query fails or reports no density, 96 stays in use.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(Window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi = ddpi;
    Screen::SetSize(DrawableWidth, DrawableHeight, dpi);
    if (auto* render = Host::Current().GetSystem<RenderSystem>()) render->SetDrawableSize(DrawableWidth, DrawableHeight);
  }

  void UpdatePause() { Host::Current().SetApplicationPaused(Minimized || Unfocused || InBackground); }

  // Can run repeatedly, as it does when OnShutdown is followed by the destructor: the handles are
  // nulled after release. The text backend goes first because its callbacks call into SDL, and the
  // context is deleted before the window it was made for.
  void Destroy() {
    TextInput::ClearBackend();
    if (Context) SDL_GL_DeleteContext(Context);
    if (Window) SDL_DestroyWindow(Window);
    // SDL's video stays initialised until the process ends: quitting it unloads the GL driver,
    // and a driver unloaded at exit hides where its own caches were allocated from leak checkers.
    // Initialising again later (a second runtime in a test) only counts up.
    Context = nullptr;
    Window = nullptr;
    VideoStarted = false;
  }

  void Fail(const std::string& what) {
    // The error text is fetched before Destroy, whose own SDL calls could replace it.
    const char* why = SDL_GetError();
    Log::Error("Cannot open the window: " + what + (why && *why ? std::string(": ") + why : std::string()));
    // Leaves Window null, so the event and render steps are skipped in the time before the app
    // quits.
    Destroy();
    Host::Current().RequestQuit(1);
  }
};

WindowSystem::WindowSystem() : impl_(std::make_unique<Impl>()) {}
WindowSystem::~WindowSystem() { impl_->Destroy(); }

bool WindowSystem::HasWindow() const { return impl_->Window != nullptr; }
int WindowSystem::DrawableWidth() const { return impl_->DrawableWidth; }
int WindowSystem::DrawableHeight() const { return impl_->DrawableHeight; }
const std::string& WindowSystem::GlVersion() const { return impl_->GlVersion; }
const std::string& WindowSystem::GlRenderer() const { return impl_->GlRenderer; }

void WindowSystem::SetTitle(const std::string& title) {
  if (impl_->Window) SDL_SetWindowTitle(impl_->Window, title.c_str());
}

void WindowSystem::SetVsync(bool on) {
  // Swap intervals belong to the current context, so without one the request is ignored. A failure
  // is logged only when turning vsync on; the return value of 0 means success.
  if (impl_->Context && SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
    Log::Warning(std::string("Vsync is not available: ") + SDL_GetError());
}

void WindowSystem::OnStart() {
  const AppConfig& config = Host::Current().Config();
  // Headless runs leave every handle null, and the other methods rely on that to do nothing.
  if (config.Headless) return;
  Impl& d = *impl_;
  // The back key is the game's, not the system's.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Each failure below returns through Fail, so later steps can assume that the earlier ones
  // succeeded.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return d.Fail("SDL cannot start its video");
  d.VideoStarted = true;

  // The context is chosen before the window exists: OpenGL ES 3.0, double-buffered, with depth.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  // SDL reads these attributes while creating the window and context, so setting them later would
  // not affect either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  d.Window = SDL_CreateWindow("Brannoc", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.Width, config.Height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!d.Window) return d.Fail("no " + std::to_string(config.Width) + "x" + std::to_string(config.Height) + " window");
  d.Context = SDL_GL_CreateContext(d.Window);
  if (!d.Context) return d.Fail("no OpenGL ES 3.0 context");
  // The GL queries below, and the renderer's attachment, need a current context.
  if (SDL_GL_MakeCurrent(d.Window, d.Context) != 0) return d.Fail("the OpenGL ES context cannot be made current");
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString can return null, and a std::string must not be built from a null pointer.
  d.GlVersion = version ? version : "";
  d.GlRenderer = renderer ? renderer : "";
  // Creating a context does not prove its kind, so it is checked again. Epoxy reports versions as
  // major times ten plus minor: 3.0 is 30 and passes, 2.0 is 20 and is refused.
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    // Storing the text as SDL's error lets Fail append it to the message in the usual way.
    SDL_SetError("the driver gave '%s'", d.GlVersion.c_str());
    return d.Fail("no OpenGL ES 3.0 context");
  }
  Log::Info("OpenGL ES context: " + d.GlVersion + ", renderer " + d.GlRenderer);
  // Without vsync (software renderers, virtual displays) the app paces its own frames.
  if (SDL_GL_SetSwapInterval(1) != 0) Log::Info(std::string("Vsync is not available: ") + SDL_GetError());

  // Must exist before UpdateMetrics, which dereferences it.
  d.Translator = std::make_unique<InputTranslator>(Input::State());
  // Text arrives only while a text field asks for it.
  SDL_StopTextInput();
  TextInput::SetBackend({[](const Rect* area) {
                           if (area) {
                             // SDL wants window points from the top-left.
                             SDL_Rect r{int(area->x), int(Screen::Height() - area->y - area->height), int(area->width),
                                        int(area->height)};
                             SDL_SetTextInputRect(&r);
                           }
                           SDL_StartTextInput();
                         },
                         [] { SDL_StopTextInput(); }});
  auto* render = Host::Current().GetSystem<RenderSystem>();
  // Runs before AttachGl because it fills in the drawable size passed there.
  d.UpdateMetrics();
  if (render) {
    render->AttachGl(d.DrawableWidth, d.DrawableHeight);
    // Can only be asked after AttachGl, which is where the renderer gets its chance to use the
    // context.
    if (!render->DrawsWithGpu()) {
      SDL_SetError("the renderer cannot use it (see the error above)");
      return d.Fail("the OpenGL ES context");
    }
  }
}

// BeginPump has to come before the first event, since it sends a pinch move held over from the
// previous pump and advances the idle count. The loop then empties SDL's queue, so a frame sees
// all the input that has arrived.
void WindowSystem::OnPlatformEvents() {
  Impl& d = *impl_;
  if (!d.Window) return;
  InputTranslator& in = *d.Translator;
  in.BeginPump();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        Host::Current().RequestQuit(0);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        d.InBackground = true;
        // Held input is released on the way out because the matching up events may never reach
        // this window; otherwise keys and pointers would stay stuck down.
        in.ReleaseAll();
        d.UpdatePause();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        // Clears only this reason; the app resumes if it is neither minimised nor unfocused.
        d.InBackground = false;
        d.UpdatePause();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            d.UpdateMetrics();
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            d.Minimized = true;
            in.ReleaseAll();
            d.UpdatePause();
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            d.Minimized = false;
            d.UpdatePause();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            d.Unfocused = true;
            in.ReleaseAll();
            d.UpdatePause();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            d.Unfocused = false;
            d.UpdatePause();
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Other buttons are ignored, as the translator models the mouse as a single touch.
        if (e.button.button == SDL_BUTTON_LEFT)
          in.MouseButton(e.type == SDL_MOUSEBUTTONDOWN, float(e.button.x), float(e.button.y),
                         e.button.which == SDL_TOUCH_MOUSEID);
        break;
      case SDL_MOUSEMOTION:
        in.MouseMove(float(e.motion.x), float(e.motion.y), float(e.motion.xrel), float(e.motion.yrel),
                     e.motion.which == SDL_TOUCH_MOUSEID);
        break;
      case SDL_MOUSEWHEEL: {
        // The precise values carry fractions of a step, which smooth wheels and touchpads produce.
        float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        // A flipped direction means that the platform has inverted the values, so negating them
        // gives every device the same sign.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
          dx = -dx;
          dy = -dy;
        }
        int mx = 0, my = 0;
        // The wheel is placed at the pointer, in the same window coordinates as the mouse events.
        SDL_GetMouseState(&mx, &my);
        in.Wheel(dx, dy, (SDL_GetModState() & KMOD_CTRL) != 0, float(mx), float(my), e.wheel.which == SDL_TOUCH_MOUSEID);
        break;
      }
      case SDL_FINGERDOWN:
        in.FingerDown(e.tfinger.touchId, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y,
                      e.tfinger.touchId == SDL_MOUSE_TOUCHID);
        break;
      case SDL_FINGERMOTION:
        in.FingerMove(e.tfinger.touchId, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y,
                      e.tfinger.touchId == SDL_MOUSE_TOUCHID);
        break;
      case SDL_FINGERUP:
        in.FingerUp(e.tfinger.touchId, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y,
                    e.tfinger.touchId == SDL_MOUSE_TOUCHID);
        break;
      case SDL_MULTIGESTURE:
        // SDL reports dDist and the centre in normalised units, as Pinch expects. Gestures with
        // more fingers are not treated as a pinch.
        if (e.mgesture.numFingers == 2) in.Pinch(e.mgesture.dDist, e.mgesture.x, e.mgesture.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Keys without an engine name arrive as NONE, which the translator drops.
        in.Key(KeyFromSdlKeycode(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
      case SDL_TEXTINPUT:
        in.Text(e.text.text);
        break;
      default:
        break;
    }
  }
}

// Swapping shows the finished frame, so drawing for this frame must be done by now.
void WindowSystem::OnRender() {
  if (impl_->Window) SDL_GL_SwapWindow(impl_->Window);
}

void WindowSystem::OnShutdown() {
  // The renderer's GL objects go while their context still exists.
  if (auto* render = Host::Current().GetSystem<RenderSystem>()) render->DetachGl();
  // Clears the handles, so the destructor's later call finds nothing left to release.
  impl_->Destroy();
}

}  // namespace engine
