/*
 * Builds the loading screen in code, object by object, and returns the walk component that is
 * given its figures. Place and Box do the repeated layout work; the title, the track and the
 * figures hang under a SafeArea holder, and their positions are offsets from that holder's middle
 * in a 1080 by 1920 reference.
 */
#include "game/ui/loading_screen.h"

#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/core/constants.h"
#include "game/ui/start_loader_walk.h"
#include "game/ui/ui_safe_area.h"

namespace Brannoc {

namespace {
using engine::Object;

// One anchor serves as both corners, so `size` is the true size instead of a margin added to the
// parent's.
engine::RectTransform* Place(Object* o, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size) {
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->Set(anchor, anchor, {0.5f, 0.5f}, position, size);
  return rt;
}

Object* Box(const char* name, engine::Transform* parent, engine::Vector2 position, engine::Vector2 size, engine::Color color) {
  Object* o = Object::Create(name, parent);
  Place(o, {0.5f, 0.5f}, position, size);
  auto* image = o->AddComponent<engine::Image>();
  image->SetColor(color);
  // The boxes are decoration and take no part in hit tests.
  image->SetRaycastTarget(false);
  return o;
}
}  // namespace

StartLoaderWalk* BuildLoadingScreen() {
  Object* root = Object::Create(LoadingScreen::kCanvas);
  root->SetTag(Constants::Tags::MainCanvas);
  root->AddComponent<engine::Canvas>();
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->SetReferenceResolution({1080, 1920});
  scaler->SetMatchWidthOrHeight(0);

  // Stretched over the canvas itself, not the SafeArea holder, so its colour also fills any edges
  // that the holder leaves out.
  Object* background = Object::Create("Background", &root->GetTransform());
  background->AddComponent<engine::RectTransform>()->Stretch();
  background->AddComponent<engine::Image>()->SetColor(engine::Color::FromBytes(0x15, 0x1B, 0x2A));

  Object* safe = Object::Create("SafeArea", &root->GetTransform());
  safe->AddComponent<engine::RectTransform>()->Stretch();
  safe->AddComponent<UISafeArea>();
  engine::Transform* holder = &safe->GetTransform();

  Object* title = Object::Create("Title", holder);
  Place(title, {0.5f, 0.5f}, {0, 260}, {1000, 200});
  auto* text = title->AddComponent<engine::Text>();
  text->SetText("BRANNOC");
  text->SetFontSize(120);
  text->SetFontStyle(engine::FontStyle::BOLD);
  text->SetAlignment(engine::TextAnchor::MIDDLE_CENTER);
  text->SetColor(engine::Color(1, 1, 1, 0.9f));
  text->SetRaycastTarget(false);

  // The track the figures walk along, the mark they head for, the door and the walker.
  Box("Track", holder, {0, -110}, {820, 8}, engine::Color(1, 1, 1, 0.25f));
  // Mark, door and walker are 100 high and centred at -60, so their feet rest at -110, the middle
  // line of the track.
  Object* aim = Box("Aim", holder, {LoadingScreen::kAimX, -60}, {16, 100}, engine::Color::FromBytes(0xFF, 0xD9, 0x3D));
  Object* door = Box("Door", holder, {LoadingScreen::kDoorStartX, -60}, {80, 100}, engine::Color::FromBytes(0x2E, 0xC4, 0xB6));
  Object* walker = Box("Walker", holder, {LoadingScreen::kWalkerStartX, -60}, {70, 100}, engine::Color::FromBytes(0xFF, 0x8A, 0x1E));

  auto* walk = root->AddComponent<StartLoaderWalk>();
  // Filled in after AddComponent has returned, so StartLoaderWalk cannot count on these three
  // while it is being added.
  walk->Door = door;
  walk->Aim = &aim->GetTransform();
  walk->Walker = walker;
  return walk;
}

}  // namespace Brannoc
