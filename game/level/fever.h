// Fever: the gauge that rises a step at every obstacle passed and drains while the hero stands
// still. Full, it stays full (points multiplied by PointsCoef, slow-motion dashes, a smash instead
// of a crash) until the level controller resets it.
//
//   fever->OnFullEvent.Add(this, &LevelController::OnFeverFull);
//   fever->Increase();        // at every landing: rise by AddFever, then drain toward 0
//   fever->StopDecrease();    // at every dash start: the drain stops where it is
//   if (fever->IsFull()) points = int(points * fever->PointsCoef());
//
// The tuning comes from the general settings' fever record at the first frame; a value there that
// is not a positive number is logged and the default kept (a gauge whose maximum is 0 would be
// full from the start, a negative time would rise backwards).
#pragma once

#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/tween/tween.h"

namespace BrannocTypeDefs::Settings {
struct FeverSettings;
}

namespace Brannoc {

class FeverUI;

class Fever : public engine::Component {
  BRANNOC_COMPONENT(Fever)
 public:
  static constexpr float kDefaultPointsCoef = 2;

  engine::Event<> OnFullEvent;
  engine::Ref<Brannoc::FeverUI> FeverUI;
  float MaxFever = 6;
  float AddFever = 2;
  float IncreaseTimeFull = 0.6f;
  float DecreaseTimeFull = 7;
  float CurrentFever = 0;
  engine::Tween MoveTweener;
  bool IsIncrease = false;
  float FeverNeedToBe = 0;

  float PointsCoef() const { return points_coef_; }
  bool IsFull() const { return CurrentFever >= MaxFever; }

  void Increase();
  void StopDecrease();
  void ResetValue();
  void Hide() { ResetValue(); }

  // Takes the tuning of a settings record (the first frame does it with the general settings).
  void ApplySettings(const BrannocTypeDefs::Settings::FeverSettings& Settings);

  void Start() override;

 private:
  void IncreaseComplete();
  void Decrease();
  void ShowValue(bool immediate);
  float points_coef_ = kDefaultPointsCoef;
};

}  // namespace Brannoc
