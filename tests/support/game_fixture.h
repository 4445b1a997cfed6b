// GameFixture: the real game running headless, on a temporary data folder of its own, for the
// tests of tests/game/<subsystem>/.
//
//   class LevelTest : public GameFixture {};
//   TEST_F(LevelTest, FirstTapStartsTheRun) {
//     StartGame();                                 // "Loading" runs into "Main"
//     TapCentre();                                 // down now, up after the next frame
//     Step();
//     EXPECT_EQ(Find<LevelController>()->..., ...);
//     EXPECT_TRUE(Log().Contains("..."));          // every line since the fixture was made
//     RestartApp();                                // the app stops (saving) and starts again on
//   }                                              // the same data folder
//
// Files a test wants the game to find (damaged preferences, a settings folder) are written under
// DataDir() before StartGame: <DataDir>/data, /config and /cache are the app's folders.
// Headless frames are 1/60 s; the seed is fixed (1 unless the options say otherwise). Ads are off
// (AdFailureMode::NONE) unless the options name a mode of the house-ad service.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ads/ads.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/scene/object.h"

namespace Brannoc {

struct GameOptions {
  uint64_t seed = 1;
  int width = 540, height = 960;
  std::string lang = "en";
  std::string server;      // empty: no game server
  std::string server_ca;   // --server-ca: the development server's certificate authority
  // A first start shows the terms panel; StartGame and RunStartUp accept the terms (a tap on the
  // panel's accept button) unless this is false.
  bool accept_terms = true;
  bool bot = false;
  std::string script;      // --script: input played from a file
  std::string record;      // --record: the run's input written to a file
  std::string application_id;  // empty: the app config's default
  int max_loading_frames = 600;  // StartGame fails the test when "Main" is not reached in these
  // The house-ad service the app starts with. The game's tests play without ads (no ad is ever
  // ready, no banner) unless they ask for a mode; the environment's BRANNOC_ADS is not read.
  engine::AdFailureMode ads = engine::AdFailureMode::NONE;
  // A real window (under Xvfb in the tests) for screenshots; the frames stay fixed 1/60 s.
  bool windowed = false;
};

class GameFixture : public ::testing::Test {
 protected:
  GameFixture();
  ~GameFixture() override;

  // Starts the app on the data folder and loads "Loading"; StartGame then steps until "Main" is
  // the active scene and has run one frame.
  void StartApp(GameOptions options = {});
  void StartGame(GameOptions options = {});
  // StartApp, then steps until the loading scene's start-up has done its work (the managers are
  // initialised and the profile loaded or made), whether or not "Main" can be loaded yet.
  void RunStartUp(GameOptions options = {});
  // Stops the app as quitting does (components destroyed, preferences saved) and, for RestartApp,
  // starts it again on the same data folder and runs it into "Main".
  void StopApp();
  void RestartApp();
  bool Running() const { return runtime_ != nullptr; }

  void Step(int frames = 1);
  template <class F>
  [[nodiscard]] bool StepUntil(F done, int max_frames = 6000) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Steps as many frames as `seconds` of unscaled time take; returns the frames run.
  int AdvanceSeconds(float seconds);
  // Accepts the terms when the start-up waits for them, as a player does: waits for the panel to
  // fade in, taps its accept button and steps until the start-up goes on; true when it did.
  bool AcceptTermsIfAsked();
  // The current level's hero takes a tap now: active, its input blocked neither by the game nor by
  // a panel, and not in the middle of a dash.
  bool HeroTakesTaps() const;
  // The hero's next dash would pass clear of every obstacle (the sweep the bot uses).
  bool HeroPathClear() const;
  // Frames run since the app started.
  int64_t Frame() const { return frame_; }

  // A touch at (x, y), pixels from the bottom-left corner, through the engine's input: down before
  // the next frame, up after it.
  void Tap(float x, float y);
  void TapCentre();
  void PressKey(engine::KeyCode key);

  template <class T>
  T* Find(bool include_inactive = false) const {
    return engine::FindObjectOfType<T>(include_inactive);
  }

  engine::Runtime& GetRuntime() { return *runtime_; }
  const std::string& DataDir() const { return data_dir_; }
  std::string ConfigDir() const { return data_dir_ + "/config"; }
  std::string AppDataDir() const { return data_dir_ + "/data"; }
  std::string ActiveSceneName() const;
  const engine::LogCapture& Log() const { return *log_; }
  std::vector<std::string> LogLines() const { return log_->Lines(); }

 private:
  void FinishTapRelease();
  std::string data_dir_;
  GameOptions options_;
  std::unique_ptr<engine::LogCapture> log_;
  std::unique_ptr<engine::Runtime> runtime_;
  int64_t frame_ = 0;
  struct Release {
    engine::Vector2 position;
    engine::KeyCode key;
  };
  std::vector<Release> after_next_frame_;
};

}  // namespace Brannoc
