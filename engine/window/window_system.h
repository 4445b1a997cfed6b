// The window System: in windowed runs it opens the SDL2 window with an OpenGL ES 3.0 context,
// turns SDL's events into the engine's input and window state each frame, and presents the frame
// the renderer drew. Headless runs make none of it.
//
//   auto* window = Host::Current().GetSystem<WindowSystem>();
//   if (window && window->HasWindow()) Log::Info(window->GlRenderer());
//   window->SetVsync(false);   // benchmarks
//
// At start: a portrait window of AppConfig's size (540 x 960 unless --size), resizable and
// high-DPI aware; the log names the context ("OpenGL ES context: <version>, renderer <name>").
// A window or context that cannot be made is logged with SDL's reason and the app quits with exit
// code 1. Each frame (OnPlatformEvents): pointer, touch, wheel, key and text events reach
// InputState (see input_translator.h); a minimised or unfocused window pauses the application
// (Host::SetApplicationPaused), restoring it resumes; Android's background events do the same;
// closing the window asks the app to quit; a resize sets Screen's size in pixels. The frame is
// presented in OnRender after the renderer (order 1010 against the renderer's 1000).
#pragma once

#include <memory>
#include <string>

#include "engine/core/system.h"

namespace engine {

class WindowSystem : public System {
 public:
  WindowSystem();
  ~WindowSystem() override;

  bool HasWindow() const;
  int DrawableWidth() const;
  int DrawableHeight() const;
  const std::string& GlVersion() const;
  const std::string& GlRenderer() const;
  void SetTitle(const std::string& title);
  // Waits for the display's refresh when presenting (on by default).
  void SetVsync(bool on);

  void OnStart() override;
  void OnPlatformEvents() override;
  void OnRender() override;
  void OnShutdown() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
