// The running app as the modules beneath it see it: its options, its systems, and what they may
// ask of it (quit, pause). The runtime (engine/app) is the one host; modules reach it here, so
// that no module includes the app:
//
//   auto* audio = Host::Current().GetSystem<AudioSystem>();
//   if (Host::Current().Config().headless) ...;
//   Host::Current().RequestQuit(1);
#pragma once

#include <memory>
#include <vector>

#include "engine/core/app_config.h"
#include "engine/core/system.h"

namespace engine {

class Host {
 public:
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host& Current();
  static bool Exists();

  const AppConfig& Config() const { return config_; }

  // The running systems, in their order (see engine/core/system.h).
  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<System>>& Systems() const { return systems_; }

  // Ends the run after the current frame with `exit_code`.
  void RequestQuit(int exit_code = 0) {
    quit_requested_ = true;
    exit_code_ = exit_code;
  }
  bool QuitRequested() const { return quit_requested_; }
  int ExitCode() const { return exit_code_; }

  // The application went to the background (true) or came back (false): every system and every
  // component of a live scene object hears of it once per change.
  virtual void SetApplicationPaused(bool paused) = 0;
  bool ApplicationPaused() const { return paused_; }

 protected:
  explicit Host(AppConfig config);
  virtual ~Host();

  AppConfig config_;
  std::vector<std::unique_ptr<System>> systems_;
  bool paused_ = false;

 private:
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace engine
