/*
 * Loads the game's sound clips from a bundle, plays them by kind and keeps the switches for
 * effects and music. One table ties each kind to a file name and a member array: LoadClips fills
 * the arrays, Init builds the lookup that points at them, and PlaySound reads through it. Before
 * Init there is no lookup and PlaySound plays nothing. Init also starts the music and the loading
 * sound, so the clips must be loaded before it for those two to be heard. The switches are stored
 * as volumes in the preferences and mirrored in the mute flags.
 */
#include "game/core/sound_manager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "engine/scene/field_codec.h"
#include "engine/time/time.h"

namespace Brannoc {

namespace {
// Renaming either key makes a stored choice read as unset, which means a volume of 1.
constexpr const char* kSoundVolumeKey = "SOUND_VOLUME";
constexpr const char* kMusicVolumeKey = "BG_MUSIC_VOLUME";

// Every kind that has clips, with the name of its array (the names of the sound files).
struct KindArray {
  SoundType Type;
  const char* Name;
  // A pointer to a member, so the table can be a compile-time constant and be applied to whichever
  // manager object is at hand.
  SoundManager::ClipArray SoundManager::*Array;
};
// Loading, name lookup and Init all walk this table, so a kind without a row here neither loads
// nor plays. The file name need not resemble the kind: JUMP_FINISH uses "JumpStop" and
// FEVER_COLLECTED uses "SlowMoCollected".
constexpr KindArray kKindArrays[] = {
    {SoundType::LOADING_RUN, "LoadingRun", &SoundManager::LoadingRun},
    {SoundType::LOADING_FINISH, "LoadingFinish", &SoundManager::LoadingFinish},
    {SoundType::UI_CLICK, "SUIClick", &SoundManager::SUIClick},
    {SoundType::JUMP_START, "JumpStart", &SoundManager::JumpStart},
    {SoundType::JUMP_FLY, "JumpFly", &SoundManager::JumpFly},
    {SoundType::JUMP_FINISH, "JumpStop", &SoundManager::JumpStop},
    {SoundType::DASH, "Dash", &SoundManager::Dash},
    {SoundType::DASH_SLOW_MO, "DashSlowMo", &SoundManager::DashSlowMo},
    {SoundType::CHECKPOINT, "CheckPoint", &SoundManager::CheckPoint},
    {SoundType::CHECKPOINT_2, "CheckPoint2", &SoundManager::CheckPoint2},
    {SoundType::CHECKPOINT_LAST, "CheckPointLast", &SoundManager::CheckPointLast},
    {SoundType::HIT_OBSTACLE, "HitObstacle", &SoundManager::HitObstacle},
    {SoundType::FLY_BACK, "FlyBack", &SoundManager::FlyBack},
    {SoundType::HIT_SCREEN, "HitScreen", &SoundManager::HitScreen},
    {SoundType::FEVER_COLLECTED, "SlowMoCollected", &SoundManager::SlowMoCollected},
    {SoundType::WIN, "Win", &SoundManager::Win},
    {SoundType::SHOW_UI, "ShowUI", &SoundManager::ShowUI},
    {SoundType::UI_SHOW_POS_WIN, "SShowPosWin", &SoundManager::SShowPosWin},
};

// "Dash_2" -> ("Dash", 2); nothing for a name without a variant number.
std::optional<std::pair<std::string, int>> SplitVariant(const std::string& stem) {
  // The last underscore separates the number, so "CheckPoint2_1" gives ("CheckPoint2", 1). Names
  // with nothing before or after it, such as "_1" or "Dash_", are refused.
  const size_t cut = stem.rfind('_');
  if (cut == std::string::npos || cut == 0 || cut + 1 == stem.size()) return std::nullopt;
  int number = 0;
  const char* first = stem.data() + cut + 1;
  const char* last = stem.data() + stem.size();
  auto [end, ec] = std::from_chars(first, last, number);
  // The whole tail must be a number from 1 up that fits an int: "Dash_2b", "Dash_0" and "Dash_-1"
  // are all refused, while "Dash_02" counts as 2.
  if (ec != std::errc() || end != last || number < 1) return std::nullopt;
  return std::make_pair(stem.substr(0, cut), number);
}

}  // namespace

BRANNOC_REGISTER_COMPONENT(SoundManager) {
  r.Field("BGSource", &SoundManager::BGSource);
  r.Field("SFXSource", &SoundManager::SFXSource);
  r.Field("GlobalSoundDelayValue", &SoundManager::GlobalSoundDelayValue);
  // Init overwrites both mute flags from the preferences, so a value set through these fields does
  // not outlast it.
  r.Field("IsMuted", &SoundManager::IsMuted);
  r.Field("IsBGMuted", &SoundManager::IsBGMuted);
}

int SoundManager::SFCVolume() const { return engine::Preferences::GetInt(kSoundVolumeKey, 1); }
void SoundManager::SetSFCVolume(int value) { engine::Preferences::SetInt(kSoundVolumeKey, value); }
int SoundManager::BGMusicVolume() const { return engine::Preferences::GetInt(kMusicVolumeKey, 1); }
void SoundManager::SetBGMusicVolume(int value) { engine::Preferences::SetInt(kMusicVolumeKey, value); }

SoundManager::ClipArray* SoundManager::ArrayNamed(std::string_view name) {
  for (const KindArray& k : kKindArrays)
    if (name == k.Name) return &(this->*k.Array);
  return nullptr;
}

void SoundManager::LoadClips(const std::string& bundle_path) {
  const std::string path = bundle_path.empty() ? engine::Application::PackageDir() + "/assets/" + SOUNDS_BUNDLE : bundle_path;
  // The bundle logs why it did not open; without it the game runs silent.
  if (std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(path, SOUNDS_BUNDLE)) {
    LoadClips(*bundle);
    bundle->Unload();  // the clips keep their own bytes
  }
}

// Clips are first gathered per array and only then moved into the members. Loading again therefore
// replaces the earlier clips instead of adding to them.
void SoundManager::LoadClips(engine::AssetBundle& bundle) {
  std::map<ClipArray*, std::vector<std::pair<int, std::shared_ptr<engine::AudioClip>>>> found;
  std::set<const ClipArray*> named;  // arrays with a file in the bundle, readable or not
  bool music_named = false;
  for (const std::string& asset : bundle.AssetNames()) {
    const std::filesystem::path file(asset);
    const std::string extension = file.extension().string();
    if (extension != ".wav" && extension != ".ogg") continue;
    const std::string stem = file.stem().string();
    const auto variant = SplitVariant(stem);
    // A name without a variant number, such as "Dash.wav", finds no array and is left out unless
    // it is the music.
    ClipArray* array = variant ? ArrayNamed(variant->first) : nullptr;
    const bool music = stem == MUSIC_CLIP;
    if (!array && !music) {
      engine::Log::Warning("Sound " + asset + " of the bundle " + bundle.Name() + " belongs to no sound kind; it is left out", Name());
      continue;
    }
    if (music) music_named = true;
    else named.insert(array);
    // The bundle names a file it cannot read, and the clip one that is not a sound; either way one line.
    std::optional<std::string> bytes = bundle.LoadBytes(asset);
    if (!bytes) continue;
    std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::FromBytes(std::string_view(*bytes), stem);
    if (!clip) continue;
    if (music) {
      if (engine::AudioSource* bg = BGSource.Get()) bg->Clip = clip;
    } else {
      found[array].emplace_back(variant->second, clip);
    }
  }
  for (const KindArray& k : kKindArrays) {
    ClipArray& array = this->*k.Array;
    // Cleared before the lookup, so a kind this bundle does not provide ends up empty rather than
    // keeping older clips.
    array.clear();
    auto it = found.find(&array);
    if (it == found.end()) {
      // A file that did not read was named already.
      if (!named.count(&array))
        engine::Log::Error(std::string("Sound ") + k.Name + "_1 is missing from the bundle " + bundle.Name() + "; " +
                             SoundTypeName(k.Type) + " stays silent",
                         Name());
      continue;
    }
    // Sorted by number, so 10 comes after 2. The index given to PlaySound is the place in this
    // order, not the file's number: with only Dash_1 and Dash_3, index 1 is Dash_3. Two files with
    // the same number are both kept, in no fixed order.
    std::sort(it->second.begin(), it->second.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, clip] : it->second) array.push_back(std::move(clip));
  }
  if (!music_named)
    engine::Log::Error(std::string("Sound ") + MUSIC_CLIP + " is missing from the bundle " + bundle.Name() + "; the game plays without music", Name());
}

void SoundManager::Init() {
  // Starts with an empty table, so no clip has to wait for an earlier play.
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
  TypeClipTable.emplace();
  // The lookup holds addresses of the member arrays, so clips loaded after Init are found too. It
  // must be filled before the PlaySound call below.
  for (const KindArray& k : kKindArrays) (*TypeClipTable)[k.Type] = &(this->*k.Array);
  // The music starts by itself once the switch says it is on (and goes on across the scenes).
  if (engine::AudioSource* bg = BGSource.Get())
    if (music != 0 && bg->Clip && !bg->IsPlaying()) bg->Play();
  PlaySound(SoundType::LOADING_RUN, -1);
}

// Keeps a clip from being played again too soon. A positive GlobalSoundDelayValue is the wait for
// every clip; otherwise it is the clip's own length. A 0.5 s clip played at 10.0 is still refused
// at 10.5 and allowed just after. Times are kept by clip name, so variants wait separately and a
// nameless clip is refused.
bool SoundManager::IntervalPassed(const engine::AudioClip& clip) const {
  if (clip.Name().empty()) return false;
  if (!SoundDelayTable) return true;
  auto last = SoundDelayTable->find(clip.Name());
  if (last == SoundDelayTable->end()) return true;
  const float interval = GlobalSoundDelayValue > 0 ? GlobalSoundDelayValue : clip.Length();
  return last->second + interval < engine::Time::TimeSinceStart();
}

// Returns true only when a clip was handed to the source. Refused calls leave the recorded time
// alone, so repeated requests do not lengthen the wait.
bool SoundManager::PlaySound(SoundType type, int index) {
  engine::AudioSource* sfx = SFXSource.Get();
  if (!sfx || IsMuted) return false;
  if (!TypeClipTable) return false;
  auto entry = TypeClipTable->find(type);
  if (entry == TypeClipTable->end() || !entry->second) return false;
  const ClipArray& clips = *entry->second;
  std::shared_ptr<engine::AudioClip> clip;
  if (!clips.empty()) {
    // A negative index picks at random. An index past the end, such as 2 with two clips, leaves
    // the clip null and nothing plays.
    if (index < 0) clip = clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
    else if (static_cast<size_t>(index) < clips.size()) clip = clips[static_cast<size_t>(index)];
  }
  // When the picked variant must still wait, no other variant is tried in its place.
  if (!clip || !IntervalPassed(*clip)) return false;
  // On the game clock, which a scene load does not restart: a clip played late in the loading scene
  // must not stay silent for as long early in "Main".
  if (SoundDelayTable) (*SoundDelayTable)[clip->Name()] = engine::Time::TimeSinceStart();
  else engine::Log::Error("[ERROR] SoundManager Error! SoundDelayTable is nt initilized!", Name());
  sfx->PlayOneShot(clip);
  return true;
}

// The mute flag and the interval are checked after the wait, so muting in the meantime silences
// the sound.
engine::Routine SoundManager::PlayLater(SoundType type, float seconds) {
  co_await engine::Seconds(seconds);
  PlaySound(type, -1);
}

void SoundManager::PlaySoundWithDelay(SoundType type, float seconds) { StartRoutine(PlayLater(type, seconds)); }

// Works as a switch, not only as mute. The flag comes from the old volume and the stored value is
// its opposite: 1 gives muted and 0, while 0 gives unmuted and 1.
void SoundManager::MuteUISounds() {
  const int v = SFCVolume();
  IsMuted = v > 0;
  const int stored = v < 1 ? 1 : 0;
  SetSFCVolume(stored);
  if (engine::AudioSource* sfx = SFXSource.Get()) sfx->Volume = static_cast<float>(stored);
}

// The same switch for the music, which also stops or starts the source. The flag is taken from the
// old volume, before the new one is stored.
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
