// The sounds of a bot run: the program's --bot plays the first pack headless from the start
// screen to the last level's finish, and the null audio back end records every sound the game
// asks for. The set of kinds heard is what such a run can reach.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "game/core/game.h"
#include "game/core/sound_type.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

// The kind a package clip belongs to, by the array its name starts with ("Dash_2" -> DASH).
const std::map<std::string, SoundType> kArrays = {
    {"LoadingRun", SoundType::LOADING_RUN},     {"LoadingFinish", SoundType::LOADING_FINISH},
    {"SUIClick", SoundType::UI_CLICK},          {"JumpStart", SoundType::JUMP_START},
    {"JumpFly", SoundType::JUMP_FLY},           {"JumpStop", SoundType::JUMP_FINISH},
    {"Dash", SoundType::DASH},                  {"DashSlowMo", SoundType::DASH_SLOW_MO},
    {"CheckPoint", SoundType::CHECKPOINT},      {"CheckPoint2", SoundType::CHECKPOINT_2},
    {"CheckPointLast", SoundType::CHECKPOINT_LAST}, {"HitObstacle", SoundType::HIT_OBSTACLE},
    {"FlyBack", SoundType::FLY_BACK},           {"HitScreen", SoundType::HIT_SCREEN},
    {"SlowMoCollected", SoundType::FEVER_COLLECTED}, {"Win", SoundType::WIN},
    {"ShowUI", SoundType::SHOW_UI},             {"SShowPosWin", SoundType::UI_SHOW_POS_WIN},
};

class SoundBotRunTest : public GameFixture {
 protected:
  bool Finished(const std::string& level) const {
    for (const std::string& line : LogLines())
      if (line.rfind("bot: level finished pack " + level + " ", 0) == 0) return true;
    return false;
  }
  bool Crashed() const {
    for (const std::string& line : LogLines())
      if (line.rfind("bot: crash ", 0) == 0) return true;
    return false;
  }
};

TEST_F(SoundBotRunTest, TheFirstPackPlayedByTheBotSoundsEveryKindItCanReach) {
  GameOptions bot;
  bot.bot = true;
  StartApp(bot);
  ASSERT_TRUE(Game::Exist() && Game::Instance()->UI);
  int panels_shown = 0;  // stacked panels (terms, rate-us, dialogs), which sound as they appear
  Game::Instance()->UI->OnPanelShownEvent.Add([&panels_shown](int) { ++panels_shown; });
  ASSERT_TRUE(StepUntil([this] { return Finished("1 level 3"); }, 12000));
  ASSERT_FALSE(Crashed()) << "the bot crashed: the crash sounds would be heard too";

  std::set<SoundType> heard;
  int appear_sounds = 0;
  std::set<std::string> unknown;
  int music_voices = 0;
  for (const engine::PlayRecord& r : engine::AudioSystem::Get()->Played()) {
    if (r.Music) {
      EXPECT_EQ(r.Clip, "BackgroundMusic");
      ++music_voices;
      continue;
    }
    EXPECT_TRUE(r.OneShot) << r.Clip;
    EXPECT_EQ(r.Source, "SFXSource") << r.Clip;
    const auto cut = r.Clip.rfind('_');
    const auto kind = kArrays.find(r.Clip.substr(0, cut));
    if (cut == std::string::npos || kind == kArrays.end()) unknown.insert(r.Clip);
    else if (kind->second == SoundType::SHOW_UI || kind->second == SoundType::UI_SHOW_POS_WIN) ++appear_sounds;
    else heard.insert(kind->second);
  }
  EXPECT_TRUE(unknown.empty());
  EXPECT_EQ(music_voices, 1);  // started once in the loading scene, looping across the levels
  // The panels' appear sounds (SHOW_UI, UI_SHOW_POS_WIN) come with the stacked panels the run
  // opened, at most one each; the finish and game-over panels are not stacked and play none.
  EXPECT_LE(appear_sounds, panels_shown);
  // Not heard: JUMP_FLY and JUMP_FINISH (nothing plays them), NONE (never a sound), and the
  // crash's HIT_OBSTACLE, FLY_BACK and HIT_SCREEN: the bot dashes only along a clear path, and it
  // did not crash.
  const std::set<SoundType> reachable = {
      SoundType::LOADING_RUN,     SoundType::LOADING_FINISH,  SoundType::UI_CLICK,     SoundType::JUMP_START,
      SoundType::DASH,            SoundType::DASH_SLOW_MO,    SoundType::CHECKPOINT,   SoundType::CHECKPOINT_2,
      SoundType::CHECKPOINT_LAST, SoundType::FEVER_COLLECTED, SoundType::WIN,
  };
  std::vector<std::string> heard_names, reachable_names;
  for (SoundType t : heard) heard_names.push_back(SoundTypeName(t));
  for (SoundType t : reachable) reachable_names.push_back(SoundTypeName(t));
  EXPECT_EQ(heard_names, reachable_names);
}

}  // namespace
}  // namespace Brannoc
