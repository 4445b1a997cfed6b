/*
 * Moves a gauge value with one tween at a time. Increase raises the target FeverNeedToBe and
 * starts a rise toward it; when that ends, IncreaseComplete either starts the drain or, at the
 * top, raises OnFullEvent and leaves the gauge full. Increase and Decrease both kill MoveTweener
 * before starting their own tween, so two never write CurrentFever together. IsIncrease tells
 * StopDecrease whether a rise is running.
 */
#include "game/level/fever.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "game/content/config_manager.h"
#include "game/content/data/records/fever_settings.h"
#include "game/content/data/records/general_settings.h"
#include "game/core/game.h"
#include "game/ui/fever_ui.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(Fever) {
  r.Field("FeverUI", &Fever::FeverUI);
  r.Field("MaxFever", &Fever::MaxFever);
  r.Field("AddFever", &Fever::AddFever);
  r.Field("IncreaseTimeFull", &Fever::IncreaseTimeFull);
  r.Field("DecreaseTimeFull", &Fever::DecreaseTimeFull);
}

namespace {

// Takes `value` into `field` when it is a positive number; otherwise logs it and keeps the field.
void TakePositive(float& field, float value, const char* name, const engine::Object& where) {
  // MaxFever divides the tween durations, so 0 must not get in. NaN fails the comparison by
  // itself; isfinite also stops infinity.
  if (std::isfinite(value) && value > 0) {
    field = value;
    return;
  }
  engine::Log::Error("Fever " + where.Name() + ": the fever settings' " + name + " " + std::to_string(value) +
                         " is not a positive number; " + std::to_string(field) + " is used",
                     where.Name());
}

}  // namespace

void Fever::Start() {
  if (Game::Exist())
    if (Brannoc::ConfigManager* config = Game::Instance()->ConfigManager.Get())
      if (config->GeneralSettings && config->GeneralSettings->FeverSettings)
        ApplySettings(*config->GeneralSettings->FeverSettings);
  // Comes after the settings, so the display is given the final MaxFever.
  if (Brannoc::FeverUI* ui = FeverUI.Get()) ui->Init(MaxFever);
}

void Fever::ApplySettings(const BrannocTypeDefs::Settings::FeverSettings& Settings) {
  TakePositive(MaxFever, Settings.MaxFever, "MaxFever", GetObject());
  TakePositive(AddFever, Settings.AddFever, "AddFever", GetObject());
  TakePositive(IncreaseTimeFull, Settings.IncreaseTimeFull, "IncreaseTimeFull", GetObject());
  TakePositive(DecreaseTimeFull, Settings.DecreaseTimeFull, "DecreaseTimeFull", GetObject());
  // 0 is how a record without a coefficient reads; only a negative one is a mistake worth a line.
  const float coef = Settings.PointsCoef;
  if (std::isnan(coef) || coef < 0)
    engine::Log::Error("Fever " + GetObject().Name() + ": the fever settings' PointsCoef " + std::to_string(coef) +
                           " is not a positive number; " + std::to_string(kDefaultPointsCoef) + " is used",
                       GetObject().Name());
  // Unlike the fields above, an unusable value falls back to the constant, not to the value held
  // before: 1.5 is taken, 0 and -1 give 2.
  points_coef_ = std::isfinite(coef) && coef > 0 ? coef : kDefaultPointsCoef;
}

void Fever::ShowValue(bool immediate) {
  if (Brannoc::FeverUI* ui = FeverUI.Get()) ui->SetValue(CurrentFever, immediate);
}

void Fever::Increase() {
  MoveTweener.Kill();
  if (CurrentFever >= MaxFever) {
    CurrentFever = MaxFever;
    return;
  }
  IsIncrease = true;
  // Adds to the target, not to the current value, so a step taken in mid-rise is not lost. With
  // the defaults, from 0: target 2 in 0.6 * 2 / 6 = 0.2 s; a second call at value 1 aims at 4 in
  // 0.6 * 3 / 6 = 0.3 s.
  FeverNeedToBe = std::min(MaxFever, FeverNeedToBe + AddFever);
  const float duration = IncreaseTimeFull * (FeverNeedToBe - CurrentFever) / MaxFever;
  MoveTweener = engine::Tweens::To(
                    this, [](Fever& f) { return f.CurrentFever; },
                    [](Fever& f, float v) {
                      f.CurrentFever = v;
                      f.ShowValue(false);
                    },
                    FeverNeedToBe, duration)
                    .OnComplete([this] { IncreaseComplete(); });
}

void Fever::IncreaseComplete() {
  IsIncrease = false;
  if (CurrentFever < MaxFever)
    Decrease();
  else
    OnFullEvent.Invoke();
}

void Fever::Decrease() {
  MoveTweener.Kill();
  if (CurrentFever >= MaxFever) return;
  if (CurrentFever > 0) {
    MoveTweener = engine::Tweens::To(
        this, [](Fever& f) { return f.CurrentFever; },
        [](Fever& f, float v) {
          // The target follows the drain, so the next Increase builds on what is left: drained to
          // 1.5, it aims at 3.5.
          f.FeverNeedToBe = f.CurrentFever = v;
          f.ShowValue(false);
        },
        0.0f, DecreaseTimeFull * CurrentFever / MaxFever);
  } else {
    CurrentFever = 0;
  }
}

void Fever::StopDecrease() {
  // A rise is left running, since cutting it would drop part of the step just added.
  if (!IsIncrease && CurrentFever > 0) MoveTweener.Kill();
}

void Fever::ResetValue() {
  MoveTweener.Kill();
  IsIncrease = false;
  CurrentFever = 0;
  // A leftover target of 4 would send the next Increase to 6 instead of 2.
  FeverNeedToBe = 0;
  ShowValue(true);
}

}  // namespace Brannoc
