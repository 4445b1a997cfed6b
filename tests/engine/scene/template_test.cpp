// Templates and copies: registered fields, references inside the copied tree, errors.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace {

using namespace engine;

// The gap in the values tells a stored value from a position: ANGRY is second in the list, but
// JSON must hold 2 for it.
enum class Mood { CALM = 0, ANGRY = 2 };

// The defaults differ from the values that the tests store, so a field that was skipped on loading
// or copying shows up as a failed check.
class Spinner : public Component {
  BRANNOC_COMPONENT(Spinner)
 public:
  float Speed = 1;
  int Laps = 0;
  bool Clockwise = false;
  std::string Label;
  Vector3 Axis = Vector3::Up();
  Color Tint = Color::White();
  Mood Temper = Mood::CALM;
  std::vector<float> Stops;
  Ref<Transform> Tip;
  Ref<Object> Outside;
  Ref<Spinner> Partner;
  std::vector<Ref<Object>> Marks;
  // Test bookkeeping that is left out of the registration, so it is not a key that a JSON document
  // may use.
  int awoken = 0;
  void Awake() override { ++awoken; }
};

// These strings are the JSON keys and also appear in error texts, so renaming one means changing
// the documents and the error table below. A key without a line here is reported as an unknown
// field.
BRANNOC_REGISTER_COMPONENT(Spinner) {
  r.Field("Speed", &Spinner::Speed);
  r.Field("Laps", &Spinner::Laps);
  r.Field("Clockwise", &Spinner::Clockwise);
  r.Field("Label", &Spinner::Label);
  r.Field("Axis", &Spinner::Axis);
  r.Field("Tint", &Spinner::Tint);
  r.Field("Temper", &Spinner::Temper);
  r.Field("Stops", &Spinner::Stops);
  r.Field("Tip", &Spinner::Tip);
  r.Field("Outside", &Spinner::Outside);
  r.Field("Partner", &Spinner::Partner);
  r.Field("Marks", &Spinner::Marks);
}

// References are written as paths from the root: "." is the root itself, "Arm/Tip" goes down by
// child names, and "Arm#0" picks the first matching component on Arm. Arm is inactive and its
// Spinner is disabled as well, so the two flags are checked apart from each other.
const char* kBar = R"({
  "name": "Bar", "tag": "Obstacle", "position": [0, 1, 28], "rotation": [0, 90, 0],
  "components": [
    {"type": "Spinner", "fields": {"Speed": 90, "Laps": 3, "Clockwise": true, "Label": "bar",
      "Axis": [0, 0, 1], "Tint": "#FF000080", "Temper": 2, "Stops": [0.5, 1.5],
      "Tip": "Arm/Tip", "Partner": "Arm#0", "Marks": [".", "Arm"]}}
  ],
  "children": [
    {"name": "Arm", "active": false, "scale": [2, 1, 1],
     "components": [{"type": "Spinner", "enabled": false, "fields": {"Partner": "."}}],
     "children": [{"name": "Tip", "position": [1, 0, 0]}]}
  ]
})";

TEST(Template, ParsesEveryFieldKindAndInstantiates) {
  HeadlessRunner run;
  auto t = Template::Parse(kBar, "Bar.json");
  ASSERT_TRUE(t.Ok()) << t.Error();
  // The stored tree is never awoken.
  EXPECT_EQ(t->Root().GetComponent<Spinner>()->awoken, 0);

  Object* bar = Instantiate(t.Value());
  ASSERT_NE(bar, nullptr);
  auto* s = bar->GetComponent<Spinner>();
  ASSERT_NE(s, nullptr);
  // Awake has run by the time Instantiate returns, since no frame has been stepped yet.
  EXPECT_EQ(s->awoken, 1);
  EXPECT_EQ(bar->Tag(), "Obstacle");
  EXPECT_FLOAT_EQ(bar->GetTransform().Position().z, 28);
  EXPECT_NEAR(bar->GetTransform().EulerAngles().y, 90, 1e-3);
  EXPECT_FLOAT_EQ(s->Speed, 90);
  EXPECT_EQ(s->Laps, 3);
  EXPECT_TRUE(s->Clockwise);
  EXPECT_EQ(s->Label, "bar");
  EXPECT_EQ(s->Axis, Vector3(0, 0, 1));
  // The last two hex digits of the tint are alpha: 80 in hex is 128, so 128 / 255 gives about
  // 0.502.
  EXPECT_NEAR(s->Tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(s->Temper, Mood::ANGRY);
  EXPECT_EQ(s->Stops, (std::vector<float>{0.5f, 1.5f}));

  Object* arm = &bar->GetTransform().Find("Arm")->GetObject();
  EXPECT_FALSE(arm->ActiveSelf());
  EXPECT_EQ(s->Tip.Get(), bar->GetTransform().Find("Arm/Tip"));
  EXPECT_EQ(s->Partner.Get(), arm->GetComponent<Spinner>());
  ASSERT_EQ(s->Marks.size(), 2u);
  EXPECT_EQ(s->Marks[0].Get(), bar);
  EXPECT_EQ(s->Marks[1].Get(), arm);
  EXPECT_EQ(arm->GetComponent<Spinner>()->Partner.Get(), s) << "paths start at the template's root";
  EXPECT_FALSE(arm->GetComponent<Spinner>()->Enabled());
  EXPECT_EQ(arm->GetComponent<Spinner>()->awoken, 0) << "inactive objects are not awoken";

  // Two copies do not share anything.
  Object* bar2 = Instantiate(t.Value());
  // If references were resolved once against the stored tree, both copies would share one Tip.
  // Each copy needs its own.
  EXPECT_NE(bar2->GetComponent<Spinner>()->Tip.Get(), s->Tip.Get());
}

TEST(Template, CopyOfALiveObjectCopiesFieldsAndRemapsInnerReferences) {
  HeadlessRunner run;
  Object* outside = Object::Create("World");
  Object* root = Object::Create("Root");
  Object* child = Object::Create("Child", &root->GetTransform());
  auto* s = root->AddComponent<Spinner>();
  auto* cs = child->AddComponent<Spinner>();
  s->Speed = 7;
  s->Stops = {1, 2, 3};
  s->Tip = &child->GetTransform();
  s->Partner = cs;
  s->Outside = outside;
  // Together with the line that sets s->Partner this makes a loop, one reference going down the
  // tree and one going up. Neither order of copying the two objects has both targets ready, so
  // references can only be settled once both copies exist.
  cs->Partner = s;
  root->GetTransform().SetPosition({3, 0, 0});

  Object* copy = Instantiate(*root);
  auto* c = copy->GetComponent<Spinner>();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(copy, root);
  EXPECT_FLOAT_EQ(c->Speed, 7);
  EXPECT_EQ(c->Stops, s->Stops);
  EXPECT_EQ(copy->GetTransform().Position(), Vector3(3, 0, 0));
  Object* copied_child = &copy->GetTransform().GetChild(0)->GetObject();
  EXPECT_EQ(c->Tip.Get(), &copied_child->GetTransform()) << "inner references point at the copies";
  EXPECT_EQ(c->Partner.Get(), copied_child->GetComponent<Spinner>());
  EXPECT_EQ(copied_child->GetComponent<Spinner>()->Partner.Get(), c);
  EXPECT_EQ(c->Outside.Get(), outside) << "outer references are kept";

  // Copy a component: its own copy comes back.
  Spinner* cc = Instantiate(*cs);
  ASSERT_NE(cc, nullptr);
  EXPECT_NE(cc, cs);
  // Only the child is copied this time, so s lies outside the copied tree and the reference stays
  // on the original. In the copy of the whole root above, the same field was moved to the new
  // Spinner.
  EXPECT_EQ(cc->Partner.Get(), s);

  // Save and parse again: the same values.
  auto again = Template::Parse(ObjectToJson(*root), "saved");
  ASSERT_TRUE(again.Ok()) << again.Error();
  EXPECT_EQ(again->Root().GetComponent<Spinner>()->Stops, s->Stops);
  // Comparing the saved texts covers every value that the JSON holds, not just the Stops checked
  // above.
  EXPECT_EQ(ObjectToJson(again->Root()), ObjectToJson(*root));
}

// A broken document and the complete error text expected for it, with one line for each problem
// found.
struct BadCase {
  const char* json;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.error; }

class TemplateErrors : public ::testing::TestWithParam<BadCase> {};

// The whole text is compared, so an extra, missing or reordered message fails the case too.
TEST_P(TemplateErrors, NameTheDocumentAndThePath) {
  auto t = Template::Parse(GetParam().json, "Broken.json");
  ASSERT_FALSE(t.Ok());
  EXPECT_EQ(t.Error(), GetParam().error);
}

// A location is the object's path, then a colon, the component type, a dot and the field. The path
// leaves out the root's name: a child B of A is "B", and the root is ".". Parsing goes on after a
// bad value, so a wrong tag and a wrong layer give two lines. Integers are neither rounded nor
// wrapped: 2.5 is refused, and 3000000000 is out of range because an int ends at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateErrors,
    ::testing::Values(
        BadCase{R"({"name": "A", "components": [{"type": "Nope"}]})", "Broken.json: unknown component type \"Nope\" at ."},
        BadCase{R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Spinner", "fields": {"Sped": 1}}]}]})",
                "Broken.json: unknown field \"Sped\" of Spinner at B:Spinner.Sped"},
        BadCase{R"({"name": "A", "components": [{"type": "Spinner", "fields": {"Speed": "fast"}}]})",
                "Broken.json: expected a number at .:Spinner.Speed"},
        BadCase{R"({"name": "A", "components": [{"type": "Spinner", "fields": {"Tip": "Missing/Part"}}]})",
                "Broken.json: reference \"Missing/Part\" not found at .:Spinner.Tip"},
        BadCase{R"({"name": "A", )", "Broken.json: not valid JSON"},
        BadCase{R"({"name": 5})", "Broken.json: \"name\" must be a text at ."},
        BadCase{R"({"name": "A", "tag": 5, "layer": "top"})",
                "Broken.json: \"tag\" must be a text at .\nBroken.json: \"layer\" must be an integer at ."},
        BadCase{R"({"name": "A", "components": [{"type": 3}, 7]})",
                "Broken.json: a component needs a \"type\" text at .\nBroken.json: a component needs a \"type\" text at ."},
        BadCase{R"({"name": "A", "components": [{"type": "Spinner", "fields": {"Laps": 2.5}}]})",
                "Broken.json: expected an integer at .:Spinner.Laps"},
        BadCase{R"({"name": "A", "components": [{"type": "Spinner", "fields": {"Laps": 3000000000}}]})",
                "Broken.json: number out of range at .:Spinner.Laps"}));

// A value of every kind a field can hold.
struct Gem {
  // Not compared by the test, which checks that the copy holds the very same Gem object.
  int carats = 0;
};

class EveryKind : public Component {
  BRANNOC_COMPONENT(EveryKind)
 public:
  bool Flag = false;
  int Count = 0;
  int64_t Big = 0;
  uint8_t Small = 0;
  float Ratio = 0;
  double Precise = 0;
  std::string Text;
  Vector2 V2;
  Vector3 V3;
  Vector4 V4;
  Quaternion Turn;
  Color Paint;
  Mood Temper = Mood::CALM;
  // std::vector<bool> packs its elements into bits and hands out proxies instead of bool
  // references, so code written for other vectors may not work for it.
  std::vector<bool> Flags;
  std::vector<int> Counts;
  std::vector<std::string> Texts;
  std::vector<Color> Paints;
  Ref<Object> Self;
  Ref<Transform> Second;
  std::vector<Ref<Spinner>> Spinners;
  std::vector<Ref<Object>> Objects;
  std::shared_ptr<Gem> Stone;
};

// Covers each member above. A new kind of field needs a member, a line here, and both a value and
// a check in the test below.
BRANNOC_REGISTER_COMPONENT(EveryKind) {
  r.Field("Flag", &EveryKind::Flag);
  r.Field("Count", &EveryKind::Count);
  r.Field("Big", &EveryKind::Big);
  r.Field("Small", &EveryKind::Small);
  r.Field("Ratio", &EveryKind::Ratio);
  r.Field("Precise", &EveryKind::Precise);
  r.Field("Text", &EveryKind::Text);
  r.Field("V2", &EveryKind::V2);
  r.Field("V3", &EveryKind::V3);
  r.Field("V4", &EveryKind::V4);
  r.Field("Turn", &EveryKind::Turn);
  r.Field("Paint", &EveryKind::Paint);
  r.Field("Temper", &EveryKind::Temper);
  r.Field("Flags", &EveryKind::Flags);
  r.Field("Counts", &EveryKind::Counts);
  r.Field("Texts", &EveryKind::Texts);
  r.Field("Paints", &EveryKind::Paints);
  r.Field("Self", &EveryKind::Self);
  r.Field("Second", &EveryKind::Second);
  r.Field("Spinners", &EveryKind::Spinners);
  r.Field("Objects", &EveryKind::Objects);
  r.Field("Stone", &EveryKind::Stone);
}

TEST(Template, EveryFieldKindSurvivesSavingAndLoading) {
  HeadlessRunner run;
  auto ruby = std::make_shared<Gem>(Gem{3});
  // The JSON text cannot carry a pointer, so the Gem has to be in the table under a name when the
  // saved text is parsed.
  AssetTable::Add<Gem>("Ruby", ruby);
  Object* root = Object::Create("Root");
  // Two children with one name: references must reach the right one.
  Object* first = Object::Create("Coin", &root->GetTransform());
  Object* second = Object::Create("Coin", &root->GetTransform());
  auto* s1 = second->AddComponent<Spinner>();
  auto* s2 = second->AddComponent<Spinner>();
  // Gives the wrong Coin a Spinner too, so a reference that went by the name alone would land on
  // this one and fail the checks.
  first->AddComponent<Spinner>();
  auto* e = root->AddComponent<EveryKind>();
  e->Flag = true;
  e->Count = -7;
  // 2 to the power of 40 does not fit in 32 bits, so passing through an int on the way would lose
  // it.
  e->Big = int64_t(1) << 40;
  // Above 127, so treating the byte as signed would turn it into -56.
  e->Small = 200;
  // Neither 0.1 nor 1/3 is exact in binary, and both are later compared with plain equality. The
  // text therefore needs enough digits to restore the same bits: up to 9 for a float and 17 for a
  // double.
  e->Ratio = 0.1f;
  e->Precise = 1.0 / 3.0;
  e->Text = "Ünïcode ☃";
  e->V2 = {1, 2};
  e->V3 = {3, 4, 5};
  e->V4 = {6, 7, 8, 9};
  e->Turn = Quaternion::Euler(10, 20, 30);
  e->Paint = {0.25f, 0.5f, 0.75f, 0.125f};
  e->Temper = Mood::ANGRY;
  e->Flags = {true, false, true};
  e->Counts = {1, -2, 3};
  // The empty text in the middle must keep its place, or "c" would move up.
  e->Texts = {"a", "", "c"};
  e->Paints = {Color::Red(), Color::Clear()};
  e->Self = root;
  e->Second = &second->GetTransform();
  // Out of order and with a null between, so the saved list has to keep the order, the empty slot
  // and which of the two Spinners on one object is meant.
  e->Spinners = {s2, nullptr, s1};
  e->Objects = {second, first, root};
  e->Stone = ruby;

  std::string saved = ObjectToJson(*root);
  auto t = Template::Parse(saved, "saved");
  ASSERT_TRUE(t.Ok()) << t.Error();
  Object* copy = Instantiate(t.Value());
  auto* c = copy->GetComponent<EveryKind>();
  ASSERT_NE(c, nullptr);
  // Taken by index because both children are called Coin, so this also relies on saving and
  // loading to keep the order of children.
  Object* copy_first = &copy->GetTransform().GetChild(0)->GetObject();
  Object* copy_second = &copy->GetTransform().GetChild(1)->GetObject();
  auto copy_spinners = copy_second->GetComponents<Spinner>();
  ASSERT_EQ(copy_spinners.size(), 2u);
  EXPECT_TRUE(c->Flag);
  EXPECT_EQ(c->Count, -7);
  EXPECT_EQ(c->Big, int64_t(1) << 40);
  EXPECT_EQ(c->Small, 200);
  EXPECT_EQ(c->Ratio, 0.1f);
  EXPECT_EQ(c->Precise, 1.0 / 3.0);
  EXPECT_EQ(c->Text, "Ünïcode ☃");
  EXPECT_EQ(c->V2, Vector2(1, 2));
  EXPECT_EQ(c->V3, Vector3(3, 4, 5));
  EXPECT_EQ(c->V4, Vector4(6, 7, 8, 9));
  EXPECT_TRUE(Quaternion::Approximately(c->Turn, e->Turn));
  EXPECT_EQ(c->Paint, e->Paint);
  EXPECT_EQ(c->Temper, Mood::ANGRY);
  EXPECT_EQ(c->Flags, e->Flags);
  EXPECT_EQ(c->Counts, e->Counts);
  EXPECT_EQ(c->Texts, e->Texts);
  EXPECT_EQ(c->Paints, e->Paints);
  EXPECT_EQ(c->Self.Get(), copy);
  EXPECT_EQ(c->Second.Get(), &copy_second->GetTransform());
  ASSERT_EQ(c->Spinners.size(), 3u);
  // s2 was added second, so its copy is at index 1 and that of s1 at index 0.
  EXPECT_EQ(c->Spinners[0].Get(), copy_spinners[1]);
  EXPECT_FALSE(c->Spinners[1]);
  EXPECT_EQ(c->Spinners[2].Get(), copy_spinners[0]);
  EXPECT_EQ(c->Objects.size(), 3u);
  EXPECT_EQ(c->Objects[0].Get(), copy_second);
  EXPECT_EQ(c->Objects[1].Get(), copy_first);
  EXPECT_EQ(c->Objects[2].Get(), copy);
  EXPECT_EQ(c->Stone, ruby);
  // The rotation was compared only approximately above, but here it must also come out as the same
  // text.
  EXPECT_EQ(ObjectToJson(*copy), saved);
  // The table is reached through static calls rather than through this test's runner, so the entry
  // is taken out by hand.
  AssetTable::Remove<Gem>("Ruby");
}

// Destroys itself on the copies made once SelfDestruct is set (its Awake runs on every copy).
class Fragile : public Component {
  BRANNOC_COMPONENT(Fragile)
 public:
  bool SelfDestruct = false;
  void Awake() override {
    // The component ends inside its own Awake, so nothing after this call may touch its members.
    if (SelfDestruct) DestroyImmediate(this);
  }
};
BRANNOC_REGISTER_COMPONENT(Fragile) { r.Field("SelfDestruct", &Fragile::SelfDestruct); }

TEST(Template, CopyOfAComponentIsFoundWhateverTheCopysAwakeDidToItsObject) {
  HeadlessRunner run;
  Object* o = Object::Create("O");
  // Set only after AddComponent has returned, so the original stays alive. A copy has the
  // registered flag before its Awake runs and removes itself there.
  o->AddComponent<Fragile>()->SelfDestruct = true;
  auto* s = o->AddComponent<Spinner>();
  s->Speed = 5;
  // Fragile comes before Spinner on this object, and its copy is gone when Instantiate returns.
  // Looking up the Spinner's copy by its old position among the components would therefore miss
  // it.
  Spinner* copy = Instantiate(*s);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s);
  EXPECT_FLOAT_EQ(copy->Speed, 5);
  EXPECT_EQ(copy, copy->GetObject().GetComponent<Spinner>());
  // Proves that the Fragile copy really did remove itself, without which the checks above would
  // show little.
  EXPECT_EQ(copy->GetObject().GetComponent<Fragile>(), nullptr);
  // A copy that destroys itself in its Awake has no copy to give back.
  Fragile* f = o->GetComponent<Fragile>();
  ASSERT_NE(f, nullptr);
  // The original f is still alive; only its copy is gone, and the caller gets null instead of a
  // dangling pointer.
  EXPECT_EQ(Instantiate(*f), nullptr);
}

}  // namespace
