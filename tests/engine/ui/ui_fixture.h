// A headless runtime with helpers that build interface trees in screen pixels: the canvas has no
// scaler unless asked, so one canvas unit is one pixel and rectangles read directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine::testing {

class UiFixture : public ::testing::Test {
 protected:
  explicit UiFixture(HeadlessOptions options = {}) : run_(options) {}

  Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
    Object* o = Object::Create(name);
    Canvas* c = o->AddComponent<Canvas>();
    c->SetSortingOrder(order);
    return c;
  }

  // A rectangle whose bottom-left corner is (x, y) in its parent's rectangle (anchored at the
  // parent's bottom-left, pivot at its own bottom-left).
  static RectTransform* MakeRect(const std::string& name, Component& parent, float x, float y, float w, float h) {
    Object* o = Object::Create(name, &parent.GetTransform());
    RectTransform* rt = o->AddComponent<RectTransform>();
    rt->Set({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    return rt;
  }

  static Image* MakeImage(const std::string& name, Component& parent, float x, float y, float w, float h,
                          Color color = Color::White()) {
    Image* img = MakeRect(name, parent, x, y, w, h)->GetObject().AddComponent<Image>();
    img->SetColor(color);
    return img;
  }

  static Button* MakeButton(const std::string& name, Component& parent, float x, float y, float w, float h) {
    Image* img = MakeImage(name, parent, x, y, w, h);
    return img->GetObject().AddComponent<Button>();
  }

  void Tap(Vector2 p, int id = 0) {
    run_.PointerDown(p, id);
    run_.Step();
    run_.PointerUp(p, id);
    run_.Step();
  }

  HeadlessRunner run_;
};

}  // namespace engine::testing
