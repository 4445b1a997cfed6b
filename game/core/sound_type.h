// SoundType: the kinds of sound effect, played with SoundManager::PlaySound(type, -1).
#pragma once

namespace Brannoc {

enum class SoundType {
  LOADING_RUN = 0,
  LOADING_FINISH = 1,
  UI_CLICK = 2,
  JUMP_START = 3,
  JUMP_FLY = 4,
  JUMP_FINISH = 5,
  DASH = 6,
  DASH_SLOW_MO = 7,
  CHECKPOINT = 8,
  CHECKPOINT_2 = 9,
  CHECKPOINT_LAST = 10,
  HIT_OBSTACLE = 11,
  FLY_BACK = 12,
  HIT_SCREEN = 13,
  FEVER_COLLECTED = 14,
  WIN = 15,
  SHOW_UI = 16,
  UI_SHOW_POS_WIN = 17,
  NONE = 18,
};

}  // namespace Brannoc
