// Interface elements written as template documents: every control's fields load, references
// between them resolve, and the loaded tree works like one built in code.
#include <memory>

#include "engine/core/asset_table.h"
#include "engine/render/sprite.h"
#include "engine/scene/template.h"
#include "engine/ui/ui.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Paths such as "Volume/Fill" run from the panel's root, and the field decides which component is
// meant: "Close" in TargetGraphic ends as an Image, "Strip/Row" in Content as a RectTransform.
// Enums are written as numbers, and colours either as a hex string or as a list.
constexpr const char* kPanel = R"({
  "name": "Panel",
  "components": [
    {"type": "RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [-40, -40]}},
    {"type": "Image", "fields": {"Color": "#203050", "Sprite": "TestDisc", "Type": 1}},
    {"type": "CanvasGroup", "fields": {"Alpha": 0.5, "BlocksRaycasts": true}}
  ],
  "children": [
    {"name": "Close", "components": [
      {"type": "RectTransform", "fields": {"AnchorMin": [1, 1], "AnchorMax": [1, 1], "Pivot": [1, 1],
                                           "AnchoredPosition": [-10, -10], "SizeDelta": [80, 80]}},
      {"type": "Image", "fields": {"Color": [1, 0, 0, 1]}},
      {"type": "Button", "fields": {"TargetGraphic": "Close", "Interactable": true}}
    ], "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"Text": "Закрыть", "FontSize": 30, "Alignment": 4, "FontStyle": 1,
                                    "BestFit": true, "BestFitMinSize": 10, "BestFitMaxSize": 30, "RaycastTarget": false}}
      ]}
    ]},
    {"name": "Volume", "components": [
      {"type": "RectTransform", "fields": {"SizeDelta": [300, 30]}},
      {"type": "Slider", "fields": {"FillRect": "Volume/Fill", "MinValue": 0, "MaxValue": 10, "WholeNumbers": true, "Value": 4}}
    ], "children": [
      {"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}
    ]},
    {"name": "Strip", "components": [
      {"type": "RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 0], "Pivot": [0.5, 0], "SizeDelta": [0, 200]}},
      {"type": "RectMask"},
      {"type": "ScrollRect", "fields": {"Content": "Strip/Row", "MovementType": 2, "DecelerationRate": 0.2}}
    ], "children": [
      {"name": "Row", "components": [
        {"type": "RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [0, 1], "Pivot": [0, 0.5]}},
        {"type": "HorizontalLayoutGroup", "fields": {"Spacing": 20, "Padding": [10, 10, 0, 0]}},
        {"type": "ContentSizeFitter", "fields": {"HorizontalFit": 1}}
      ]}
    ]},
    {"name": "Name", "components": [
      {"type": "RectTransform"},
      {"type": "InputField", "fields": {"TextComponent": "Name/Text", "CharacterLimit": 12, "Text": "Anna"}}
    ], "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
    {"name": "Safe", "components": [{"type": "SafeAreaFitter", "fields": {"ConformX": false}}, {"type": "EventTrigger"}]}
  ]
})";

class TemplateTest : public UiFixture {
 protected:
  void SetUp() override {
    // The template names its sprite, so an asset must stand under that name before the template is
    // loaded. One white pixel will do, as the test only checks that the reference resolves.
    const uint8_t white[4] = {255, 255, 255, 255};
    auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(Texture::Create(1, 1, white)));
    AssetTable::Add<Sprite>("TestDisc", sprite);
  }
  // The table is reached through static calls and isn't part of the fixture, so the entry is taken
  // out again to keep it from later tests.
  void TearDown() override { AssetTable::Remove<Sprite>("TestDisc"); }
};

TEST_F(TemplateTest, ATemplateOfControlsLoadsAndWorks) {
  auto t = Template::Parse(kPanel, "panel.json");
  ASSERT_TRUE(t.Ok()) << t.Error();
  Canvas* canvas = MakeCanvas();
  Object* panel = Instantiate(t.Value(), &canvas->GetTransform());
  run_.Step();

  // The anchors span the 540 x 960 canvas and SizeDelta takes 40 off each axis: 500 x 920, with 20
  // left on every side.
  EXPECT_EQ(panel->GetComponent<RectTransform>()->ScreenRect(), (engine::Rect{20, 20, 500, 920}));
  Image* backdrop = panel->GetComponent<Image>();
  EXPECT_EQ(backdrop->GetSprite()->Texture->Width(), 1);
  EXPECT_EQ(backdrop->GetType(), ImageType::SLICED);
  EXPECT_NEAR(backdrop->GetColor().b, 0x50 / 255.0f, 1e-6f);
  EXPECT_EQ(panel->GetComponent<CanvasGroup>()->Alpha(), 0.5f);

  Object* close = panel->GetTransform().Find("Close")->GetObject().shared_from_this().get();
  auto* button = close->GetComponent<Button>();
  EXPECT_EQ(button->TargetGraphic.Get(), close->GetComponent<Image>());
  // From the panel's top-right corner at (520, 940), 10 inwards gives the button's own top-right
  // corner, (510, 930); less its size of 80 that is (430, 850).
  EXPECT_EQ(close->GetComponent<RectTransform>()->ScreenRect(), (engine::Rect{430, 850, 80, 80}));
  Text* label = panel->GetTransform().Find("Close/Label")->GetObject().GetComponent<Text>();
  EXPECT_EQ(label->GetText(), "Закрыть");
  // The document's numbers are enum values: Alignment 4 is MIDDLE_CENTER and FontStyle 1 is BOLD,
  // like Type 1 for SLICED and MovementType 2 for CLAMPED. Reordering one of these enums would
  // change what existing templates mean.
  EXPECT_EQ(label->Alignment(), TextAnchor::MIDDLE_CENTER);
  EXPECT_EQ(label->GetFontStyle(), FontStyle::BOLD);
  EXPECT_LE(label->ShownFontSize(), 30);
  int clicks = 0;
  button->OnClick.Add([&] { ++clicks; });
  // The middle of the button. The label stretches over it but isn't a raycast target, so the tap
  // lands on the button's own image.
  Tap({470, 890});
  EXPECT_EQ(clicks, 1);

  auto* slider = panel->GetTransform().Find("Volume")->GetObject().GetComponent<Slider>();
  EXPECT_EQ(slider->Value(), 4);
  // The value sits at (4 - 0) / (10 - 0) = 0.4 of the range, and the slider shows that by moving
  // the fill's right anchor.
  EXPECT_NEAR(slider->FillRect->AnchorMax().x, 0.4f, 1e-6f);

  auto* strip = panel->GetTransform().Find("Strip")->GetObject().GetComponent<ScrollRect>();
  EXPECT_EQ(strip->Content.Get(), panel->GetTransform().Find("Strip/Row")->GetObject().GetComponent<RectTransform>());
  EXPECT_EQ(strip->MovementType(), ScrollMovement::CLAMPED);
  EXPECT_FLOAT_EQ(strip->DecelerationRate(), 0.2f);
  auto* row = panel->GetTransform().Find("Strip/Row")->GetObject().GetComponent<HorizontalLayoutGroup>();
  EXPECT_EQ(row->Spacing(), 20);
  EXPECT_EQ(row->Padding().Left, 10);

  auto* field = panel->GetTransform().Find("Name")->GetObject().GetComponent<InputField>();
  EXPECT_EQ(field->GetText(), "Anna");
  EXPECT_EQ(field->CharacterLimit(), 12);
  // The field passes its text on to the component it points to; the document gives that component
  // no text of its own.
  EXPECT_EQ(field->TextComponent->GetText(), "Anna");

  EXPECT_FALSE(panel->GetTransform().Find("Safe")->GetObject().GetComponent<SafeAreaFitter>()->ConformX());

  // A copy of the loaded panel is independent and wired to its own parts.
  Object* copy = Instantiate(*panel, &canvas->GetTransform());
  auto* copy_button = copy->GetTransform().Find("Close")->GetObject().GetComponent<Button>();
  EXPECT_EQ(copy_button->TargetGraphic.Get(), copy->GetTransform().Find("Close")->GetObject().GetComponent<Image>());
}

TEST_F(TemplateTest, SlicedImagesKeepTheirBordersAndStretchTheMiddle) {
  std::vector<uint8_t> px(size_t(40) * 40 * 4, 255);
  auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(Texture::Create(40, 40, px.data())));
  sprite->Border = {10, 5, 10, 5};  // left, bottom, right, top
  Canvas* canvas = MakeCanvas();
  Image* img = MakeImage("Frame", *canvas, 100, 100, 200, 60);
  img->SetSprite(sprite);
  img->SetType(ImageType::SLICED);
  UiMesh mesh;
  img->PopulateMesh(mesh, img->GetRectTransform().GetRect());
  // Three columns by three rows make nine quads of four vertices, running row by row from the
  // bottom-left: quad 0 is that corner, 4 the centre and 8 the top right.
  ASSERT_EQ(mesh.Vertices.size(), 9u * 4);
  // The corners stay 10 x 5 units; the middle takes the rest. The element's space starts at its
  // pivot, its bottom-left corner here.
  auto quad = [&](int i) { return std::pair{mesh.Vertices[size_t(i) * 4], mesh.Vertices[size_t(i) * 4 + 2]}; };
  // Vertices 0 and 2 of a quad are its opposite corners, so the pair gives both its extent and its
  // texture range.
  EXPECT_EQ(quad(0).first.Position, (Vector2{0, 0}));
  EXPECT_EQ(quad(0).second.Position, (Vector2{10, 5}));
  // The borders in texture space: 10 / 40 = 0.25 and 5 / 40 = 0.125.
  EXPECT_EQ(quad(0).second.Uv, (Vector2{0.25f, 0.125f}));
  EXPECT_EQ(quad(4).first.Position, (Vector2{10, 5}));
  EXPECT_EQ(quad(4).second.Position, (Vector2{190, 55}));
  EXPECT_EQ(quad(8).second.Position, (Vector2{200, 60}));
  EXPECT_EQ(quad(8).second.Uv, (Vector2{1, 1}));
  // Too small for its borders: they shrink in proportion.
  img->GetRectTransform().SetSizeDelta({10, 60});
  mesh.Clear();
  img->PopulateMesh(mesh, img->GetRectTransform().GetRect());
  // The side borders want 20 but the width is only 10, so each is scaled by 10 / 20, from 10 to 5.
  EXPECT_EQ(mesh.Vertices[2].Position.x, 5);
  img->SetFillCenter(false);
  img->GetRectTransform().SetSizeDelta({200, 60});
  mesh.Clear();
  img->PopulateMesh(mesh, img->GetRectTransform().GetRect());
  // Without the centre, the eight quads around it remain.
  EXPECT_EQ(mesh.Vertices.size(), 8u * 4);
}

}  // namespace
}  // namespace engine::testing
