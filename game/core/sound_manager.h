// SoundManager: the game's sound effects by kind on one effects source, with a random variant per
// kind, a repeat interval per clip, and the effects and music switches kept in the preferences
// ("SOUND_VOLUME", "BG_MUSIC_VOLUME": 1 on, 0 off; absent means on).
//
//   Game::Instance()->SoundManager->PlaySound(SoundType::DASH, -1);   // false when nothing played
//
// The clips come from the package's "sounds" bundle before Init (the loading scene calls
// LoadClips): a sound named <array>_<n> ("Dash_2") is variant n of the array of that name, and
// "BackgroundMusic" is the music source's clip. Init reads the switches and, with the music on,
// starts the music looping.
//
// Until Init has run nothing plays. Missing sources, empty clip arrays and out-of-range indices
// make PlaySound return false quietly. A sound file that is missing or does not read is logged
// once, with its name, when the clips are loaded; that sound then stays silent.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/core/sound_type.h"

namespace Brannoc {

class SoundManager : public engine::Component {
  BRANNOC_COMPONENT(SoundManager)
 public:
  using ClipArray = std::vector<std::shared_ptr<engine::AudioClip>>;

  static constexpr const char* SOUNDS_BUNDLE = "sounds";        // in the package's assets folder
  static constexpr const char* MUSIC_CLIP = "BackgroundMusic";  // the looping music

  engine::Ref<engine::AudioSource> BGSource;   // background music
  engine::Ref<engine::AudioSource> SFXSource;  // every effect, as overlapping one-shots

  // The variants of each kind (scene data; may be empty).
  ClipArray LoadingRun, LoadingFinish, SUIClick, JumpStart, JumpFly, JumpStop, Dash, DashSlowMo, CheckPoint,
      CheckPoint2, CheckPointLast, HitObstacle, FlyBack, HitScreen, SlowMoCollected, Win, ShowUI, SShowPosWin;

  // Built by Init: which array each kind plays from, and when each clip name last played (seconds
  // since the scene loaded).
  std::optional<std::map<SoundType, ClipArray*>> TypeClipTable;
  std::optional<std::map<std::string, float>> SoundDelayTable;

  bool IsMuted = false;    // effects off
  bool IsBGMuted = false;  // music off
  // Least time between two plays of the same clip; 0 or less uses the clip's own length.
  float GlobalSoundDelayValue = 0.1f;

  // Fills the clip arrays and the music's clip from the bundle file at `bundle_path` (the package's
  // assets/sounds when empty). A bundle that does not open is logged and loads nothing.
  void LoadClips(const std::string& bundle_path = {});
  // The same from an open bundle: every sound in it joins the array its name gives, in the order
  // of its number; a sound that does not read, a name of no array, and an array left without a
  // clip are each logged once.
  void LoadClips(engine::AssetBundle& bundle);
  // The clip array named `name` ("Dash", "SUIClick"), or null.
  ClipArray* ArrayNamed(std::string_view name);

  void Init();
  // Plays a variant of `type` (index -1: a random one) once; true when it played.
  bool PlaySound(SoundType type, int index);
  // Plays a random variant of `type` after `seconds` of scaled time.
  void PlaySoundWithDelay(SoundType type, float seconds);
  void MuteUISounds();  // toggles the effects
  void MuteBG();        // toggles the music

  int SFCVolume() const;
  void SetSFCVolume(int value);
  int BGMusicVolume() const;
  void SetBGMusicVolume(int value);

 private:
  engine::Routine PlayLater(SoundType type, float seconds);
  bool IntervalPassed(const engine::AudioClip& clip) const;
};

}  // namespace Brannoc
