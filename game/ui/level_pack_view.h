// LevelPackView: one round icon of the level pack browser. An open pack is coloured with its
// obstacle colour and answers taps; a locked one keeps the template's grey and ignores them; the
// icons of packs to come take FutureColor.
//
//   view->Init(true, pack, [this](int n) { OnLevelPackClick(n); }, pack->Num);   // label "1"
//   view->SetAsCurrent(4);                                    // "5/20": the level being played
//   view->SetAsNormal();                                      // back to "1"
//
// Labels: the pack's number counted from 1; the random-levels icon (no pack) shows the
// translation of "SID_RANDOM_PACK"; the current pack "<level + 1>/<levels>".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/content/data/records/level_pack.h"

namespace Brannoc {

class LevelPackView : public engine::Component {
  BRANNOC_COMPONENT(LevelPackView)
 public:
  engine::Ref<engine::Image> IconImage;
  engine::Ref<engine::Text> NumLabel;
  engine::Ref<engine::Button> Button;
  engine::Ref<engine::CanvasGroup> CanvasGr;  // whether the icon receives taps
  engine::Color FutureColor = engine::Color::FromBytes(0xD8, 0xDD, 0xE2);
  int PackNum = -1;   // counted from 1; -1 for icons without a pack
  int MaxLevel = -1;  // the pack's number of levels; -1 for icons without a pack
  bool IsAvailable = false;
  engine::Color AvailableColor = engine::Color::White();

  // `PackNum` counts from 0 (the pack's index); the click callback receives it. Without a pack
  // (`LevelPackInfo` null) the icon is the random-levels icon or, with no callback, a future one.
  void Init(bool IsAvailable, std::shared_ptr<BrannocTypeDefs::Settings::LevelPack> LevelPackInfo, std::function<void(int)> ClickCallback,
            int PackNum);
  void SetAsCurrent(int CurrentLevel);
  void SetAsNormal();
  void SetAsFuture();
  void SetText(const std::string& Text);

  void OnDestroy() override;

 private:
  void SetReceivesTaps(bool on);
  std::function<void(int)> click_;
  int click_arg_ = -1;
  engine::EventHandle click_handle_ = 0;
  bool subscribed_ = false;
};

}  // namespace Brannoc
