// Pointer routing: which element a finger reaches, and when a press is a click or a drag.
#include <string>
#include <vector>

#include "engine/scene/field_codec.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Writes every pointer event its object receives into a shared journal, as "Name:kind".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler {
  BRANNOC_COMPONENT(Recorder)

 public:
  // Borrowed, not owned: a test points it at a vector of its own, which must still exist whenever
  // events arrive. Recorders may share one vector, and then the order between objects can be read
  // from it. Null records nothing.
  std::vector<std::string>* journal = nullptr;
  void Note(const char* what) {
    if (journal) journal->push_back(GetObject().Name() + ":" + what);
  }
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData&) override { Note("click"); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
};
BRANNOC_REGISTER_COMPONENT(Recorder) {}

// Takes presses and nothing else.
class PressOnly : public Component, public IPointerDownHandler {
  BRANNOC_COMPONENT(PressOnly)

 public:
  // The body is empty because implementing the interface is what counts: a press on this object
  // stops here instead of going on to a button further up the tree.
  void OnPointerDown(PointerEventData&) override {}
};
BRANNOC_REGISTER_COMPONENT(PressOnly) {}

// The tests place elements by x, y, width and height relative to the parent, send pointer input,
// and compare what was clicked with an exact list, so a missing, doubled or stray click fails
// alike.
class RoutingTest : public UiFixture {
 protected:
  // Counts clicks per button name.
  Button* Watch(Button* b) {
    // The name is copied into the listener when Watch is called, so a later rename would not show
    // in clicks_. The listener also holds the fixture itself, through which it reaches the shared
    // list.
    b->OnClick.Add([this, name = b->GetObject().Name()] { clicks_.push_back(name); });
    return b;
  }
  // One list for all watched buttons, in the order the clicks came. Tests that make several taps
  // clear it before each one.
  std::vector<std::string> clicks_;
};

TEST_F(RoutingTest, TapsReachTheTopmostElementThatTakesThem) {
  Canvas* canvas = MakeCanvas("Main", 0);
  Watch(MakeButton("Back", *canvas, 0, 0, 540, 960));
  Watch(MakeButton("A", *canvas, 100, 100, 200, 200));
  // A spans 100..300 and B 200..400 on both axes. The tap at (250, 250) is inside both and goes to
  // B, while (150, 150) is inside A alone.
  Watch(MakeButton("B", *canvas, 200, 200, 200, 200));  // a later sibling: over A where they overlap
  Button* disabled = Watch(MakeButton("Disabled", *canvas, 100, 500, 100, 100));
  // A disabled button still takes the tap: (150, 550) clicks nothing, although Back lies
  // underneath.
  disabled->SetInteractable(false);
  // With the raycast target off the image is passed through, so (350, 650) clicks Back.
  MakeImage("Ghost", *canvas, 300, 600, 200, 200)->SetRaycastTarget(false);
  Image* pass = MakeImage("PassGroup", *canvas, 300, 50, 200, 40);
  // The group's setting reaches its children too: the tap at (400, 70) is inside the InPass
  // button, yet it falls through to Back.
  pass->GetObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
  Watch(MakeButton("InPass", *pass, 0, 0, 200, 40));
  Button* inactive = Watch(MakeButton("Inactive", *canvas, 0, 800, 100, 100));
  inactive->GetObject().SetActive(false);
  Image* locked = MakeImage("Locked", *canvas, 400, 700, 100, 100);
  // Unlike PassGroup, this group still blocks. InLocked cannot be clicked, but it keeps the tap at
  // (450, 750) from reaching Back.
  locked->GetObject().AddComponent<CanvasGroup>()->SetInteractable(false);
  Watch(MakeButton("InLocked", *locked, 0, 0, 100, 100));
  Button* hidden = Watch(MakeButton("Hidden", *canvas, 0, 400, 50, 50));
  hidden->GetObject().AddComponent<CanvasGroup>()->SetAlpha(0);  // invisible, still in the way
  // A canvas made earlier but sorted over the main one.
  Canvas* popup = MakeCanvas("Popup", 5);
  Watch(MakeButton("Popup", *popup, 350, 350, 100, 100));
  // As the first sibling it would come under Main if the place in the hierarchy decided. The
  // sorting order 5 against 0 must win for (400, 400) to click Popup.
  popup->GetTransform().SetSiblingIndex(0);

  // The last case, (-5, 10), is left of all the elements, so not even the full-size Back gets it.
  struct Case {
    Vector2 at;
    const char* clicked;  // "" for no click
  } cases[] = {
      {{150, 150}, "A"},        {{250, 250}, "B"},        {{350, 250}, "B"},         {{150, 550}, ""},
      {{350, 650}, "Back"},     {{400, 70}, "Back"},      {{50, 850}, "Back"},       {{450, 750}, ""},
      {{25, 425}, "Hidden"},    {{400, 400}, "Popup"},    {{520, 940}, "Back"},      {{-5, 10}, ""},
  };
  for (const Case& c : cases) {
    clicks_.clear();
    Tap(c.at);
    SCOPED_TRACE(::testing::Message() << "tap at " << c.at.x << "," << c.at.y);
    const std::vector<std::string> expected = *c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
    EXPECT_EQ(clicks_, expected);
  }
}

TEST_F(RoutingTest, RaycastListsTargetsTopmostFirst) {
  Canvas* low = MakeCanvas("Low", -1);
  Canvas* high = MakeCanvas("High", 3);
  Image* back = MakeImage("Back", *low, 0, 0, 540, 960);
  Image* front = MakeImage("Front", *low, 0, 0, 100, 100);
  Image* over = MakeImage("Over", *high, 50, 50, 100, 100);
  auto* ui = run_.GetRuntime().GetSystem<UiSystem>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Raycast({75, 75}), over);
  // Over comes first because its canvas has the higher order, 3 against -1. Within the Low canvas
  // the later sibling, Front, comes before Back. The point (25, 25) below misses Over, which
  // starts at 50.
  EXPECT_EQ(ui->RaycastAll({75, 75}), (std::vector<Graphic*>{over, front, back}));
  EXPECT_EQ(ui->RaycastAll({25, 25}), (std::vector<Graphic*>{front, back}));
  // No step runs between this and the next raycast: the query must see the change at once and not
  // answer from the last frame's state.
  over->GetObject().SetActive(false);
  EXPECT_EQ(ui->Raycast({75, 75}), front);
  // Back ends at x 540, so 600 is past everything and the answer is null.
  EXPECT_EQ(ui->Raycast({600, 75}), nullptr);
}

// ClickTarget foretells a tap: the button it names is the one the tap then clicks, and where the
// tap clicks nothing (a cover over the button, a press taken by a child's own handler) it names
// nothing.
TEST_F(RoutingTest, ClickTargetNamesTheButtonATapThereThenClicks) {
  Canvas* canvas = MakeCanvas("Main", 0);
  Watch(MakeButton("Start", *canvas, 0, 0, 540, 960));
  Watch(MakeButton("Menu", *canvas, 20, 880, 60, 60));
  Watch(MakeButton("UnderCover", *canvas, 200, 450, 100, 100));
  Image* cover = MakeImage("Cover", *canvas, 0, 400, 540, 200);  // a later sibling: over it
  // Holder spans 300..500 by 100..300 and Grip covers its lower left quarter. The case (350, 150)
  // presses Grip and clicks nothing; (450, 250) is clear of Grip and clicks Holder.
  Button* holder = Watch(MakeButton("Holder", *canvas, 300, 100, 200, 200));
  Image* grip = MakeImage("Grip", *holder, 0, 0, 100, 100);
  grip->GetObject().AddComponent<PressOnly>();  // takes the press itself: the holder is not clicked
  auto* ui = run_.GetRuntime().GetSystem<UiSystem>();
  ASSERT_NE(ui, nullptr);

  struct Case {
    Vector2 at;
    const char* clicked;  // "" for no click
  } cases[] = {{{270, 200}, "Start"}, {{50, 910}, "Menu"}, {{250, 500}, ""}, {{350, 150}, ""}, {{450, 250}, "Holder"}};
  // The same points are tried with the cover taking the pointer and then letting it through. The
  // cover has no click handler, so while it is a target it swallows the tap.
  for (bool covered : {true, false}) {
    cover->SetRaycastTarget(covered);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "at " << c.at.x << "," << c.at.y << (covered ? ", covered" : ""));
      std::string expected = c.clicked;
      // The case at (250, 500) is the one whose answer depends on the cover: with the cover out of
      // the way, the button beneath is reached.
      if (!covered && c.at.y == 500) expected = "UnderCover";
      // Asked before the tap, so that it is a forecast and cannot be read off what the tap did.
      // Null stands for no button and is compared as an empty name.
      Object* target = ui->ClickTarget(c.at);
      EXPECT_EQ(target ? target->Name() : "", expected);
      clicks_.clear();
      Tap(c.at);
      EXPECT_EQ(clicks_, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    }
  }
}

TEST_F(RoutingTest, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
  Canvas* canvas = MakeCanvas();
  // A 200 x 20 bar turned a quarter about its centre (270, 480) stands 20 wide and 200 tall.
  Image* bar = MakeImage("Bar", *canvas, 0, 0, 200, 20);
  RectTransform& rt = bar->GetRectTransform();
  // The pivot {0.5, 0.5} makes the position the bar's centre, so the turn and the scaling below
  // both happen about (270, 480).
  rt.Set({0, 0}, {0, 0}, {0.5f, 0.5f}, {270, 480}, {200, 20});
  bar->GetTransform().SetLocalEulerAngles({0, 0, 90});
  auto* ui = run_.GetRuntime().GetSystem<UiSystem>();
  EXPECT_EQ(ui->Raycast({270, 560}), bar);
  // The unturned bar would span x 170..370 and contain this point. Turned, it spans 260..280, so a
  // test against the unrotated rectangle would fail here.
  EXPECT_EQ(ui->Raycast({350, 480}), nullptr);
  bar->GetTransform().SetLocalEulerAngles({0, 0, 0});
  bar->GetTransform().SetLocalScale({0.5f, 1, 1});  // 100 wide now
  EXPECT_EQ(ui->Raycast({310, 480}), bar);
  // Half of 200 about x 270 leaves 220..320: 310 is inside and 330 is outside, though the unscaled
  // bar would have held both.
  EXPECT_EQ(ui->Raycast({330, 480}), nullptr);
}

TEST_F(RoutingTest, ClickNeedsDownAndUpOnTheSameElementWithoutADrag) {
  Canvas* canvas = MakeCanvas();
  // A strip that scrolls (a drag handler) holding a button, and a button outside it.
  Image* strip = MakeImage("Strip", *canvas, 0, 400, 540, 200);
  auto* scroll = strip->GetObject().AddComponent<ScrollRect>();
  RectTransform* content = MakeRect("Content", *strip, 0, 0, 1000, 200);
  scroll->Content = content;
  scroll->SetMovementType(ScrollMovement::UNRESTRICTED);
  // On the screen Icon spans x 100..200 and y 450..550, as long as the content is at its starting
  // position.
  Watch(MakeButton("Icon", *content, 100, 50, 100, 100));
  Watch(MakeButton("Plain", *canvas, 100, 100, 100, 100));
  Watch(MakeButton("Other", *canvas, 300, 100, 100, 100));

  struct Case {
    const char* what;
    Vector2 down;
    // Each move gets a frame of its own; with none, the finger goes down and up in place. The
    // jitter case strays at most about 7 pixels from (150, 500), while "drag that comes back" goes
    // 30 away and loses its click although it ends where it began.
    std::vector<Vector2> moves;
    Vector2 up;
    const char* clicked;
  } cases[] = {
      {"still tap", {150, 500}, {}, {150, 500}, "Icon"},
      {"jitter under the threshold", {150, 500}, {{156, 503}, {152, 498}}, {153, 500}, "Icon"},
      {"drag of the strip", {150, 500}, {{140, 500}, {120, 500}}, {120, 500}, ""},
      {"drag that comes back", {150, 500}, {{180, 500}, {150, 500}}, {150, 500}, ""},
      {"no drag handler: moving inside still clicks", {150, 150}, {{180, 170}}, {180, 170}, "Plain"},
      {"released on another button", {150, 150}, {{350, 150}}, {350, 150}, ""},
      {"released outside every button", {150, 150}, {{150, 300}}, {150, 300}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks_.clear();
    run_.PointerDown(c.down);
    run_.Step();
    for (Vector2 m : c.moves) {
      run_.PointerMove(m);
      run_.Step();
    }
    run_.PointerUp(c.up);
    run_.Step();
    const std::vector<std::string> expected = *c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
    EXPECT_EQ(clicks_, expected);
    // A drag case leaves the content shifted and perhaps still coasting. Both are undone here, or
    // the next case would press where Icon no longer is.
    content->SetAnchoredPosition({0, 0});
    scroll->StopMovement();
    run_.Step();
  }
}

TEST_F(RoutingTest, HandlersHearDownEnterExitUpAndClickInOrder) {
  Canvas* canvas = MakeCanvas();
  std::vector<std::string> journal;
  Image* panel = MakeImage("Panel", *canvas, 0, 0, 300, 300);
  Image* item = MakeImage("Item", *panel, 50, 50, 100, 100);
  for (Image* i : {panel, item}) i->GetObject().AddComponent<Recorder>()->journal = &journal;

  // Down on the item (the item takes the press: it has a down handler), slide out of the item
  // but stay on the panel, come back, lift.
  run_.PointerDown({100, 100});
  run_.Step();
  // Entering is told to the item and then to its parent, but the press goes to the item alone,
  // although the panel has a down handler as well.
  EXPECT_EQ(journal, (std::vector<std::string>{"Item:enter", "Panel:enter", "Item:down"}));
  journal.clear();
  run_.PointerMove({200, 200});
  run_.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"Item:exit"}));
  journal.clear();
  // The move and the lift fall in the same step, so the return must be handled before the lift for
  // the click to count. Lifting also ends the hover, hence the two exits after the click.
  run_.PointerMove({100, 100});
  run_.PointerUp({100, 100});
  run_.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"Item:enter", "Item:up", "Item:click", "Item:exit", "Panel:exit"}));
}

TEST_F(RoutingTest, EveryFingerIsRoutedOnItsOwn) {
  Canvas* canvas = MakeCanvas();
  Watch(MakeButton("Left", *canvas, 0, 0, 200, 200));
  Watch(MakeButton("Right", *canvas, 300, 0, 200, 200));
  run_.PointerDown({100, 100}, 0);
  run_.PointerDown({400, 100}, 1);
  run_.Step();
  auto* ui = run_.GetRuntime().GetSystem<UiSystem>();
  EXPECT_TRUE(ui->IsPointerOverUi(0));
  EXPECT_TRUE(ui->IsPointerOverUi(1));
  // Finger 1 wanders and comes back: its press is its own; finger 0 stays.
  run_.PointerMove({420, 120}, 1);
  run_.PointerUp({420, 120}, 1);
  run_.Step();
  EXPECT_EQ(clicks_, std::vector<std::string>{"Right"});
  EXPECT_FALSE(ui->IsPointerOverUi(1));
  run_.PointerUp({100, 100}, 0);
  run_.Step();
  // Clicks come in the order of the lifts, not of the presses: finger 0 went down first and clicks
  // last.
  EXPECT_EQ(clicks_, (std::vector<std::string>{"Right", "Left"}));
}

TEST_F(RoutingTest, ListenersRunInOrderAndAClickMayDestroyTheButton) {
  Canvas* canvas = MakeCanvas();
  Button* b = MakeButton("Close", *canvas, 0, 0, 100, 100);
  std::vector<int> order;
  b->OnClick.Add([&] { order.push_back(1); });
  // The button goes away while its own listeners are being run, and the third must still be
  // called. From here on b must not be used; the second tap goes by position.
  b->OnClick.Add([&] { order.push_back(2); DestroyImmediate(&b->GetObject()); });
  b->OnClick.Add([&] { order.push_back(3); });
  Tap({50, 50});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  Tap({50, 50});  // gone: nothing more
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(RoutingTest, TheRunnersTapClicksInTheStepItPrecedes) {
  Canvas* canvas = MakeCanvas();
  Button* b = MakeButton("Jump", *canvas, 0, 0, 100, 100);
  std::vector<std::string> journal;
  b->GetObject().AddComponent<Recorder>()->journal = &journal;
  std::vector<uint64_t> click_frames;
  b->OnClick.Add([&] { click_frames.push_back(Time::FrameCount()); });
  // This step is frame 1, so the tap made after it clicks in frame 2. One more idle step is frame
  // 3, which puts the second tap's click in frame 4.
  run_.Step();
  run_.Tap({50, 50});
  run_.Step();
  EXPECT_EQ(click_frames, (std::vector<uint64_t>{2}));
  // A single step carries the whole tap, from enter to exit.
  EXPECT_EQ(journal, (std::vector<std::string>{"Jump:enter", "Jump:down", "Jump:up", "Jump:click", "Jump:exit"}));
  EXPECT_FALSE(run_.GetRuntime().GetSystem<UiSystem>()->IsPointerOverUi(0)) << "the tap is over";
  run_.Step();
  run_.Tap({50, 50});
  run_.Step();
  EXPECT_EQ(click_frames, (std::vector<uint64_t>{2, 4}));
}

TEST_F(RoutingTest, APressedButtonShowsItsPressedTint) {
  Canvas* canvas = MakeCanvas();
  Button* b = MakeButton("B", *canvas, 0, 0, 100, 100);
  ColorBlock colors = b->Colors();
  // Without a fade the tint is at its final colour after one step; otherwise the exact comparisons
  // below could catch it on the way.
  colors.FadeDuration = 0;
  b->SetColors(colors);
  Graphic* g = b->TargetGraphic.Get();
  ASSERT_NE(g, nullptr);
  run_.PointerDown({50, 50});
  run_.Step();
  EXPECT_EQ(g->Tint(), colors.Pressed);
  run_.PointerMove({200, 200});  // sliding off lets it go
  run_.Step();
  EXPECT_EQ(g->Tint(), colors.Normal);
  run_.PointerUp({200, 200});
  run_.Step();
  b->SetInteractable(false);
  run_.Step();
  EXPECT_EQ(g->Tint(), colors.Disabled);
}

TEST_F(RoutingTest, APressElsewhereEndsTheEditOfAField) {
  Canvas* canvas = MakeCanvas();
  Image* box = MakeImage("Field", *canvas, 0, 0, 300, 60);
  auto* field = box->GetObject().AddComponent<InputField>();
  std::vector<std::string> ended;
  field->OnEndEdit.Add([&](const std::string& s) { ended.push_back(s); });
  // A plain image with no handler of its own is enough: pressing it takes the focus from the
  // field.
  MakeImage("Elsewhere", *canvas, 0, 500, 300, 60);
  Tap({10, 10});
  EXPECT_TRUE(field->IsFocused());
  Tap({10, 510});
  EXPECT_FALSE(field->IsFocused());
  // One entry means that the end of the edit was reported once, and that gaining the focus
  // reported nothing.
  EXPECT_EQ(ended, std::vector<std::string>{""});
}

TEST_F(RoutingTest, DragsGoToTheNearestDragHandlerUpTheTree) {
  Canvas* canvas = MakeCanvas();
  Image* outer = MakeImage("Outer", *canvas, 0, 0, 540, 960);
  auto* outer_trigger = outer->GetObject().AddComponent<EventTrigger>();
  Image* inner = MakeImage("Inner", *outer, 100, 100, 200, 200);
  auto* inner_trigger = inner->GetObject().AddComponent<EventTrigger>();
  // Leaf covers 110..160 on both axes and has no trigger, so the press at (120, 120) lands on it
  // and the search for a handler climbs to Inner, stopping before Outer.
  MakeImage("Leaf", *inner, 10, 10, 50, 50);
  std::vector<std::string> log;
  for (auto [t, name] : {std::pair{outer_trigger, "outer"}, std::pair{inner_trigger, "inner"}}) {
    // Each listener keeps its own copy of the name, while log is held by reference and has to
    // outlive the events.
    std::string n = name;
    t->InitializePotentialDrag.Add([&log, n](PointerEventData&) { log.push_back(n + ":potential"); });
    t->BeginDrag.Add([&log, n](PointerEventData& e) { log.push_back(n + ":begin " + std::to_string(int(e.Position.x))); });
    t->Drag.Add([&log, n](PointerEventData& e) { log.push_back(n + ":drag " + std::to_string(int(e.Delta.x))); });
    t->EndDrag.Add([&log, n](PointerEventData&) { log.push_back(n + ":end"); });
  }
  run_.PointerDown({120, 120});
  run_.Step();
  run_.PointerMove({125, 120});  // under the 10-pixel threshold
  run_.Step();
  run_.PointerMove({140, 120});
  run_.Step();
  run_.PointerMove({150, 120});
  run_.PointerUp({150, 120});
  run_.Step();
  // The drag begins at 140, 20 pixels from the press. Its first delta is 140 - 125 = 15, counted
  // from the previous frame, so the 5 pixels moved under the threshold are not made up. The last
  // move, 150 - 140 = 10, is delivered before the end although both share a step.
  EXPECT_EQ(log, (std::vector<std::string>{"inner:potential", "inner:begin 140", "inner:drag 15", "inner:drag 10", "inner:end"}));
}

}  // namespace
}  // namespace engine::testing
