// Templates and copies: registered fields, references inside the copied tree, errors.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace template_test {

using namespace engine;

enum class Mood { CALM = 0, ANGRY = 2 };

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
  int awoken = 0;
  void Awake() override { ++awoken; }
};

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
  EXPECT_EQ(s->awoken, 1);
  EXPECT_EQ(bar->Tag(), "Obstacle");
  EXPECT_FLOAT_EQ(bar->GetTransform().Position().z, 28);
  EXPECT_NEAR(bar->GetTransform().EulerAngles().y, 90, 1e-3);
  EXPECT_FLOAT_EQ(s->Speed, 90);
  EXPECT_EQ(s->Laps, 3);
  EXPECT_TRUE(s->Clockwise);
  EXPECT_EQ(s->Label, "bar");
  EXPECT_EQ(s->Axis, Vector3(0, 0, 1));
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
  EXPECT_EQ(cc->Partner.Get(), s);

  // Save and parse again: the same values.
  auto again = Template::Parse(ObjectToJson(*root), "saved");
  ASSERT_TRUE(again.Ok()) << again.Error();
  EXPECT_EQ(again->Root().GetComponent<Spinner>()->Stops, s->Stops);
  EXPECT_EQ(ObjectToJson(again->Root()), ObjectToJson(*root));
}

struct BadCase {
  const char* json;
  const char* error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.error; }

class TemplateErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(TemplateErrors, NameTheDocumentAndThePath) {
  auto t = Template::Parse(GetParam().json, "Broken.json");
  ASSERT_FALSE(t.Ok());
  EXPECT_EQ(t.Error(), GetParam().error);
}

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
        BadCase{R"({"name": "A", )", "Broken.json: not valid JSON"}));

}  // namespace template_test
