// SoundType: the kinds of sound effect, played with SoundManager::PlaySound(type, -1).
#pragma once

namespace Brannoc {

// The numbers are written out, so moving a line does not change a kind's value; a new kind must
// take a number not yet in use, since two names with one number would be the same value. It also
// needs its own case in SoundTypeName.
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

// The kind's name as written above ("DASH"), for log lines.
constexpr const char* SoundTypeName(SoundType type) {
  // There is no default case, which lets a compiler warn when a kind is added without its name
  // here.
  switch (type) {
    case SoundType::LOADING_RUN: return "LOADING_RUN";
    case SoundType::LOADING_FINISH: return "LOADING_FINISH";
    case SoundType::UI_CLICK: return "UI_CLICK";
    case SoundType::JUMP_START: return "JUMP_START";
    case SoundType::JUMP_FLY: return "JUMP_FLY";
    case SoundType::JUMP_FINISH: return "JUMP_FINISH";
    case SoundType::DASH: return "DASH";
    case SoundType::DASH_SLOW_MO: return "DASH_SLOW_MO";
    case SoundType::CHECKPOINT: return "CHECKPOINT";
    case SoundType::CHECKPOINT_2: return "CHECKPOINT_2";
    case SoundType::CHECKPOINT_LAST: return "CHECKPOINT_LAST";
    case SoundType::HIT_OBSTACLE: return "HIT_OBSTACLE";
    case SoundType::FLY_BACK: return "FLY_BACK";
    case SoundType::HIT_SCREEN: return "HIT_SCREEN";
    case SoundType::FEVER_COLLECTED: return "FEVER_COLLECTED";
    case SoundType::WIN: return "WIN";
    case SoundType::SHOW_UI: return "SHOW_UI";
    case SoundType::UI_SHOW_POS_WIN: return "UI_SHOW_POS_WIN";
    case SoundType::NONE: return "NONE";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from 40; it then
  // reads as NONE in the log.
  return "NONE";
}

}  // namespace Brannoc
