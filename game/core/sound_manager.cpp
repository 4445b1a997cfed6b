#include "game/core/sound_manager.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/field_codec.h"
#include "engine/platform/preferences.h"
#include "engine/time/time.h"

namespace Brannoc {

namespace {
constexpr const char* kSoundVolumeKey = "SOUND_VOLUME";
constexpr const char* kMusicVolumeKey = "BG_MUSIC_VOLUME";
}  // namespace

BRANNOC_REGISTER_COMPONENT(SoundManager) {
  r.Field("BGSource", &SoundManager::BGSource);
  r.Field("SFXSource", &SoundManager::SFXSource);
  r.Field("GlobalSoundDelayValue", &SoundManager::GlobalSoundDelayValue);
  r.Field("IsMuted", &SoundManager::IsMuted);
  r.Field("IsBGMuted", &SoundManager::IsBGMuted);
}

int SoundManager::SFCVolume() const { return engine::Preferences::GetInt(kSoundVolumeKey, 1); }
void SoundManager::SetSFCVolume(int value) { engine::Preferences::SetInt(kSoundVolumeKey, value); }
int SoundManager::BGMusicVolume() const { return engine::Preferences::GetInt(kMusicVolumeKey, 1); }
void SoundManager::SetBGMusicVolume(int value) { engine::Preferences::SetInt(kMusicVolumeKey, value); }

void SoundManager::Init() {
  SoundDelayTable.emplace();
  const int music = BGMusicVolume();
  const int effects = SFCVolume();
  IsMuted = effects == 0;
  IsBGMuted = music == 0;
  if (engine::AudioSource* bg = BGSource.Get()) {
    if (music == 0) bg->Stop();
    bg->Volume = static_cast<float>(music);
  }
  if (engine::AudioSource* sfx = SFXSource.Get()) sfx->Volume = static_cast<float>(effects);
  TypeClipTable = std::map<SoundType, ClipArray*>{
      {SoundType::LOADING_RUN, &LoadingRun},         {SoundType::LOADING_FINISH, &LoadingFinish},
      {SoundType::UI_CLICK, &SUIClick},              {SoundType::JUMP_START, &JumpStart},
      {SoundType::JUMP_FLY, &JumpFly},               {SoundType::JUMP_FINISH, &JumpStop},
      {SoundType::DASH, &Dash},                      {SoundType::DASH_SLOW_MO, &DashSlowMo},
      {SoundType::CHECKPOINT, &CheckPoint},          {SoundType::CHECKPOINT_2, &CheckPoint2},
      {SoundType::CHECKPOINT_LAST, &CheckPointLast}, {SoundType::HIT_OBSTACLE, &HitObstacle},
      {SoundType::FLY_BACK, &FlyBack},               {SoundType::HIT_SCREEN, &HitScreen},
      {SoundType::FEVER_COLLECTED, &SlowMoCollected}, {SoundType::WIN, &Win},
      {SoundType::SHOW_UI, &ShowUI},                 {SoundType::UI_SHOW_POS_WIN, &SShowPosWin},
  };
  PlaySound(SoundType::LOADING_RUN, -1);
}

bool SoundManager::IntervalPassed(const engine::AudioClip& clip) const {
  if (clip.Name().empty()) return false;
  if (!SoundDelayTable) return true;
  auto last = SoundDelayTable->find(clip.Name());
  if (last == SoundDelayTable->end()) return true;
  const float interval = GlobalSoundDelayValue > 0 ? GlobalSoundDelayValue : clip.Length();
  return last->second + interval < engine::Time::TimeSinceLevelLoad();
}

bool SoundManager::PlaySound(SoundType type, int index) {
  engine::AudioSource* sfx = SFXSource.Get();
  if (!sfx || IsMuted) return false;
  if (!TypeClipTable) return false;
  auto entry = TypeClipTable->find(type);
  if (entry == TypeClipTable->end() || !entry->second) return false;
  const ClipArray& clips = *entry->second;
  std::shared_ptr<engine::AudioClip> clip;
  if (!clips.empty()) {
    if (index < 0) clip = clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
    else if (static_cast<size_t>(index) < clips.size()) clip = clips[static_cast<size_t>(index)];
  }
  if (!clip || !IntervalPassed(*clip)) return false;
  if (SoundDelayTable) (*SoundDelayTable)[clip->Name()] = engine::Time::TimeSinceLevelLoad();
  else engine::Log::Error("[ERROR] SoundManager Error! SoundDelayTable is nt initilized!", Name());
  sfx->PlayOneShot(clip);
  return true;
}

engine::Routine SoundManager::PlayLater(SoundType type, float seconds) {
  co_await engine::Seconds(seconds);
  PlaySound(type, -1);
}

void SoundManager::PlaySoundWithDelay(SoundType type, float seconds) { StartRoutine(PlayLater(type, seconds)); }

void SoundManager::MuteUISounds() {
  const int v = SFCVolume();
  IsMuted = v > 0;
  const int stored = v < 1 ? 1 : 0;
  SetSFCVolume(stored);
  if (engine::AudioSource* sfx = SFXSource.Get()) sfx->Volume = static_cast<float>(stored);
}

void SoundManager::MuteBG() {
  const int v = BGMusicVolume();
  IsBGMuted = v > 0;
  int stored = 0;
  if (v <= 0) {
    stored = 1;
    SetBGMusicVolume(1);
    if (engine::AudioSource* bg = BGSource.Get()) bg->Play();
  } else {
    if (engine::AudioSource* bg = BGSource.Get()) bg->Stop();
    SetBGMusicVolume(0);
  }
  if (engine::AudioSource* bg = BGSource.Get()) bg->Volume = static_cast<float>(stored);
}

}  // namespace Brannoc
