// Names shared by every part of the game: settings file names, scenes, tags, languages and the
// pool tags of effects and props.
#pragma once

namespace Brannoc::Constants {

inline constexpr const char* PACK_FILE_PREFIX = "LevelPack_";
inline constexpr const char* LOCALE_FILE_PREFIX = "Locale_";
inline constexpr const char* ALL_SETTINGS_FILE_NAME = "ResourcesSettingsInfo";

namespace Scenes {
inline constexpr const char* LoadingScene = "Loading";
inline constexpr const char* MainScene = "Main";
}  // namespace Scenes

namespace Tags {
inline constexpr const char* MainCanvas = "MainCanvas";
inline constexpr const char* PoolObj = "PoolObject";
inline constexpr const char* Player = "Player";
}  // namespace Tags

namespace Lang {
inline constexpr const char* RU = "ru";
inline constexpr const char* EN = "en";
}  // namespace Lang

// Pool tags of the object pool (TheObjectPool) for these effects and props.
namespace VFXUIDs {
inline constexpr const char* UI_Exclamation = "VFX_UI_Exclamation";
inline constexpr const char* Win = "VFX_Win";
inline constexpr const char* CheckPoint = "CheckPoint";
inline constexpr const char* FinishPoint = "VFX_FinishPoint";
inline constexpr const char* GlassCrack = "VFXCrackSprite";
inline constexpr const char* ObstacleCollision = "VFX_ObstacleCollision";
inline constexpr const char* FeverFull = "VFX_Fever";
}  // namespace VFXUIDs

}  // namespace Brannoc::Constants
