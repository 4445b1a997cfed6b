/*
 * Fills in and shows the pop-up for added points, in a plain and a fever form. Show and
 * ShowForFever both reset the alpha, colour and text before firing their animator trigger, so
 * nothing carries over from an earlier showing. The fever form also stores the multiplied result,
 * which ChangeFeverText puts on the label later.
 */
#include "game/ui/added_ui.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AddedUI) {
  r.Field("NumText", &AddedUI::NumText);
  r.Field("CanvasGr", &AddedUI::CanvasGr);
  r.Field("RTransform", &AddedUI::RTransform);
  r.Field("FeverPart", &AddedUI::FeverPart);
  r.Field("FeverCoefNumText", &AddedUI::FeverCoefNumText);
  r.Field("Anim", &AddedUI::Anim);
  r.Field("NormalColor", &AddedUI::NormalColor);
  r.Field("FeverColor", &AddedUI::FeverColor);
  r.Field("FinalFeverResult", &AddedUI::FinalFeverResult);
  // Registered by name so that an animation event can call it; the string has to match the one the
  // event uses.
  r.Method("ChangeFeverText", &AddedUI::ChangeFeverText);
}

namespace {
// The shortest decimal text that reads back as the same float: 1.5 as "1.5", 2 as "2".
std::string ShortestFloat(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}
}  // namespace

void AddedUI::Show(int Num) {
  GetObject().SetActive(true);
  if (engine::CanvasGroup* group = CanvasGr.Get()) group->SetAlpha(1);
  if (engine::Text* text = NumText.Get()) {
    // Undoes the FeverColor that ChangeFeverText leaves on the label.
    text->SetColor(NormalColor);
    text->SetText("+" + std::to_string(Num));
  }
  if (engine::Object* fever = FeverPart.Get()) fever->SetActive(false);
  if (engine::Animator* anim = Anim.Get()) anim->SetTrigger("Normal");
}

void AddedUI::ShowForFever(int Num, float Coef) {
  // Truncation toward zero, as an integer conversion of the product does.
  FinalFeverResult = int32_t(std::trunc(double(float(Num) * Coef)));
  GetObject().SetActive(true);
  if (engine::CanvasGroup* group = CanvasGr.Get()) group->SetAlpha(1);
  if (engine::Text* text = NumText.Get()) {
    text->SetColor(NormalColor);
    text->SetText("+" + std::to_string(Num));
  }
  if (engine::Object* fever = FeverPart.Get()) fever->SetActive(true);
  if (engine::Text* coef = FeverCoefNumText.Get()) coef->SetText(ShortestFloat(Coef));
  if (engine::Animator* anim = Anim.Get()) anim->SetTrigger("Fever");
}

void AddedUI::ChangeFeverText() {
  if (engine::Text* text = NumText.Get()) {
    text->SetColor(FeverColor);
    text->SetText("+" + std::to_string(FinalFeverResult));
  }
  if (engine::Object* fever = FeverPart.Get()) fever->SetActive(false);
}

void AddedUI::Hide() { GetObject().SetActive(false); }

}  // namespace Brannoc
