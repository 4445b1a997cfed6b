// The interface toolkit in one include, and how its pieces fit together.
//
// Step by step, a button on a portrait canvas:
//
//   Object* root = Object::Create("MainCanvas");
//   root->AddComponent<Canvas>();                       // covers the screen, drawn over the 3D view
//   root->AddComponent<CanvasScaler>();                 // designed at 1080 x 1920, scaled to the screen
//   Object* holder = Object::Create("SafeArea", &root->GetTransform());
//   holder->AddComponent<SafeAreaFitter>();             // keeps clear of notches
//
//   Object* b = Object::Create("Play", &holder->GetTransform());
//   auto* rt = b->AddComponent<RectTransform>();
//   rt->Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 200}, {500, 160});   // bottom centre, 200 up
//   b->AddComponent<Image>()->SetColor({1, 0.5f, 0.2f, 1});
//   b->AddComponent<Button>()->OnClick.Add([] { StartLevel(); });
//
//   Object* label = Object::Create("Label", &b->GetTransform());
//   label->AddComponent<RectTransform>()->Stretch();
//   auto* text = label->AddComponent<Text>();
//   text->SetText("Играть"); text->SetFontSize(64); text->SetAlignment(TextAnchor::MIDDLE_CENTER);
//   text->SetRaycastTarget(false);
//
//   auto* group = holder->AddComponent<CanvasGroup>();  // fade a whole panel
//   Tweens::Fade(*group, 1, 0.3f);
//
// Each frame the interface System (ui_system.h) lays the canvases out, routes pointer events to
// the topmost element under each finger (pointer_event.h), and hands every canvas's triangles to
// the renderer. Everything works headless: layout, text measurement and routing are the same,
// only nothing is drawn.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
#include "engine/ui/utf8.h"
