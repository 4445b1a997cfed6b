// BasicObstacle: the base of every moving part of an obstacle (spin, roll, slide, swing, staggered
// group, endless row). The obstacle's root (Obstacle) initialises its parts from the level's record
// and starts and stops them; each kind moves its own part in its own way.
//
//   part->Init(move_time, delay, speed);   // a negative move time reverses the part
//   part->SetCanMove(false);               // frozen (while the hero dashes)
//
// Enabling a part lets it move; disabling it stops it and pauses its sequence. Parts of the
// sequence kinds and the staggered group ignore SetCanMove until their delayed set-up has run
// (IsInit false until then).
#pragma once

#include "engine/scene/component.h"
#include "engine/tween/sequence.h"

namespace Brannoc {

class BasicObstacle : public engine::Component {
 public:
  bool ChangeDirection = false;  // reverses the motion (each kind says how)
  float MoveTime = 1;            // seconds per motion cycle, from Init
  float DelayBeforeInit = 0;     // start delay in seconds, from Init
  float SpeedCoefficient = 1;    // the level's speed factor, from Init
  bool IsCanMove = false;        // motion allowed
  engine::Sequence Sequence;     // the looping tween of the sequence kinds, once started
  bool IsInit = true;            // false while a kind's set-up is pending

  virtual void SetCanMove(bool IsCan);
  virtual void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff);

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // +1 when ChangeDirection is set, -1 otherwise.
  float Sign() const { return ChangeDirection ? 1.0f : -1.0f; }
  // Stops the sequence for good (the sequence kinds, the group and the row do it when destroyed).
  void KillSequence();
};

}  // namespace Brannoc
