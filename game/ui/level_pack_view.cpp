/*
 * Drives one pack icon: its label, its colour and whether a tap reaches the owner's callback. Init
 * stores the pack's data and sets the first look; the SetAs methods then change label or colour
 * from stored values, so they come after it. A MaxLevel left at -1 marks an icon without a pack,
 * whose label SetAsCurrent and SetAsNormal leave alone.
 */
#include "game/ui/level_pack_view.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/ui/ui_support.h"
#include "game/visuals/color_from_settings.h"
#include "game/visuals/color_parser.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LevelPackView) {
  r.Field("IconImage", &LevelPackView::IconImage);
  r.Field("NumLabel", &LevelPackView::NumLabel);
  r.Field("Button", &LevelPackView::Button);
  r.Field("CanvasGr", &LevelPackView::CanvasGr);
  r.Field("FutureColor", &LevelPackView::FutureColor);
}

void LevelPackView::Init(bool isAvailable, std::shared_ptr<BrannocTypeDefs::Settings::LevelPack> LevelPackInfo,
                         std::function<void(int)> ClickCallback, int packNum) {
  IsAvailable = isAvailable;
  if (LevelPackInfo) {
    PackNum = packNum + 1;
    // A pack with no level list gets 0, not -1, so it still counts as a pack and keeps a numbered
    // label.
    MaxLevel = LevelPackInfo->Levels ? LevelPackInfo->Levels->Count() : 0;
    AvailableColor = LevelPackInfo->WorldColorScheme ? ColorParser::Parse(LevelPackInfo->WorldColorScheme->ObstaclesColor)
                                                     : ColorParser::Parse(CommonTypes::Text());
  } else {
    ColorFromSettings::InitFromSettings();
    AvailableColor = ColorFromSettings::BasicUIColor;
  }
  SetText(MaxLevel == -1 ? UISupport::Translate("SID_RANDOM_PACK") : std::to_string(PackNum));
  if (IsAvailable)
    if (engine::Image* icon = IconImage.Get()) icon->SetColor(AvailableColor);
  click_ = std::move(ClickCallback);
  click_arg_ = packNum;
  // A repeated Init only swaps click_ and click_arg_, which the listener reads at the time of the
  // tap; subscribed_ keeps one tap from calling back twice.
  if (engine::Button* button = Button.Get(); button && !subscribed_) {
    click_handle_ = button->OnClick.Add([this] {
      if (click_) click_(click_arg_);
    });
    subscribed_ = true;
  }
  SetReceivesTaps(IsAvailable);
}

void LevelPackView::OnDestroy() {
  if (engine::Button* button = Button.Get(); button && subscribed_) button->OnClick.Remove(click_handle_);
  subscribed_ = false;
}

void LevelPackView::SetReceivesTaps(bool on) {
  if (engine::CanvasGroup* group = CanvasGr.Get()) {
    group->SetInteractable(on);
    // A locked icon still catches the finger (a tap on it must not reach the tap-to-start
    // overlay behind the strip); its drags go on to the strip.
    group->SetBlocksRaycasts(true);
  }
}

// Becoming current also opens a locked icon for good: after this, only a new Init sets IsAvailable
// back to false.
void LevelPackView::SetAsCurrent(int CurrentLevel) {
  if (MaxLevel != -1) SetText(std::to_string(CurrentLevel + 1) + "/" + std::to_string(MaxLevel));
  SetReceivesTaps(true);
  if (!IsAvailable)
    if (engine::Image* icon = IconImage.Get()) icon->SetColor(AvailableColor);
  IsAvailable = true;
}

void LevelPackView::SetAsNormal() {
  if (MaxLevel != -1) SetText(std::to_string(PackNum));
}

void LevelPackView::SetAsFuture() {
  if (engine::Image* icon = IconImage.Get()) icon->SetColor(FutureColor);
}

void LevelPackView::SetText(const std::string& Text) {
  if (engine::Text* label = NumLabel.Get()) label->SetText(Text);
}

}  // namespace Brannoc
