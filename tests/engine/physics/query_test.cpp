// Ray casts and shape sweeps against the world.
#include "physics_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

// A wall whose front face is at z = -0.5, and a trigger zone in front of it (front face z = -6).
class Queries : public PhysicsTest {
 protected:
  // Both boxes are centred on their objects: the wall spans z -0.5 to 0.5, the zone -6 to -4. No
  // step is run here, so the queries must see colliders that were only just added.
  void SetUp() override {
    wall = Object::Create("Wall");
    wall->AddComponent<BoxCollider>()->SetSize({4, 4, 1});
    zone = Object::Create("Zone");
    zone->GetTransform().SetPosition({0, 0, -5});
    auto* z = zone->AddComponent<BoxCollider>();
    z->SetSize({4, 4, 2});
    z->SetIsTrigger(true);
  }
  Object* wall = nullptr;
  Object* zone = nullptr;
};

TEST_F(Queries, RaycastFindsTheNearestSolidCollider) {
  RaycastHit hit;
  // The ray crosses the zone first; the default filter leaves triggers out, so the wall is hit
  // after 10 - 0.5 = 9.5 units.
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.Collider, wall->GetComponent<Collider>());
  EXPECT_EQ(hit.Rigidbody, nullptr);
  EXPECT_NEAR(hit.Distance, 9.5f, 1e-3f);
  EXPECT_TRUE(Vector3::Approximately(hit.Point, {0, 1, -0.5f}, 1e-3f));
  EXPECT_TRUE(Vector3::Approximately(hit.Normal, {0, 0, -1}, 1e-3f));
  // Too short, or pointing away.
  EXPECT_FALSE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 9, &hit));
  EXPECT_FALSE(Physics::Raycast({0, 1, -10}, {0, 0, -1}, 100, &hit));
  // A zero direction gives no path to follow and must count as a miss.
  EXPECT_FALSE(Physics::Raycast({0, 1, -10}, {0, 0, 0}, 100, &hit));
}

TEST_F(Queries, FiltersDecideWhatCounts) {
  RaycastHit hit;
  // With triggers let in, the zone is the nearer hit: from z = -10 to its face at -6 is 4 units.
  QueryFilter triggers{.Triggers = QueryTriggers::COLLIDE};
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit, triggers));
  EXPECT_EQ(hit.Collider->GetObject().Name(), "Zone");
  EXPECT_NEAR(hit.Distance, 4, 1e-3f);

  wall->SetLayer(5);
  // One bit per layer: clearing bit 5 drops the wall, and the zone is still left out as a trigger,
  // so nothing remains to hit.
  QueryFilter no_five{.LayerMask = ~(1u << 5)};
  EXPECT_FALSE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit, no_five));
  QueryFilter only_five{.LayerMask = 1u << 5};
  EXPECT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit, only_five));
  QueryFilter skip_wall{.Ignore = wall};
  EXPECT_FALSE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit, skip_wall));
}

// The cast is stored as a function because the table is built before any fixture exists; it runs
// only once SetUp has made the wall. The distance is how far the shape travels, not how far away
// the hit point is.
struct SweepCase {
  const char* name;
  std::function<bool(RaycastHit*)> cast;
  float distance;
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class Sweeps : public Queries, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(Sweeps, ReturnTheFirstHitAlongThePath) {
  RaycastHit hit;
  ASSERT_TRUE(GetParam().cast(&hit));
  EXPECT_EQ(hit.Collider, wall->GetComponent<Collider>());
  EXPECT_NEAR(hit.Distance, GetParam().distance, 0.02f);
  // Whatever the shape's size, the hit point lies on the wall's face.
  EXPECT_NEAR(hit.Point.z, -0.5f, 0.02f);
  EXPECT_TRUE(Vector3::Approximately(hit.Normal, {0, 0, -1}, 1e-2f));
}

// Each distance is the 9.5 units from z = -10 to the wall less the shape's reach ahead of that
// point. A reach of 0.5 gives 9; the lying capsule's leading end is centred at -10 with radius
// 0.25, giving 9.25.
INSTANTIATE_TEST_SUITE_P(
    Table, Sweeps,
    ::testing::Values(
        SweepCase{"Sphere", [](RaycastHit* h) { return Physics::SphereCast({0, 1, -10}, 0.5f, {0, 0, 1}, 20, h); }, 9.0f},
        SweepCase{"Box",
                  [](RaycastHit* h) {
                    return Physics::BoxCast({0, 1, -10}, {0.5f, 0.5f, 0.5f}, Quaternion::Identity(), {0, 0, 1}, 20, h);
                  },
                  9.0f},
        SweepCase{"TurnedBox",
                  [](RaycastHit* h) {
                    // Turned 45 degrees about y, the box leads with an edge, so its reach is half
                    // the diagonal of its unit square, 0.7071, instead of 0.5.
                    return Physics::BoxCast({0, 1, -10}, {0.5f, 0.5f, 0.5f}, Quaternion::Euler(0, 45, 0), {0, 0, 1}, 20, h);
                  },
                  9.5f - 0.7071f},
        SweepCase{"Capsule",
                  [](RaycastHit* h) { return Physics::CapsuleCast({0, 0.5f, -10}, {0, 1.5f, -10}, 0.5f, {0, 0, 1}, 20, h); },
                  9.0f},
        SweepCase{"LyingCapsule",
                  [](RaycastHit* h) { return Physics::CapsuleCast({0, 1, -11}, {0, 1, -10}, 0.25f, {0, 0, 1}, 20, h); },
                  9.25f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, ColliderCastSkipsItsOwnBody) {
  Object* hero = Object::Create("Hero");
  hero->GetTransform().SetPosition({0, 0, -10});
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  hero->AddComponent<Rigidbody>()->SetIsKinematic(true);
  // A second collider on the same body, right in the way.
  Object* shield = Object::Create("Shield", &hero->GetTransform());
  // Puts the shield's centre at z = -8.5, between the capsule and the wall. It has no rigidbody of
  // its own and so belongs to the hero's body, which the sweep must pass over.
  shield->GetTransform().SetLocalPosition({0, 0, 1.5f});
  shield->AddComponent<BoxCollider>();
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::ColliderCast(*capsule, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.Collider, wall->GetComponent<Collider>());
  EXPECT_NEAR(hit.Distance, 9.0f, 0.02f);
  // A disabled collider sweeps nothing.
  capsule->SetEnabled(false);
  EXPECT_FALSE(Physics::ColliderCast(*capsule, {0, 0, 1}, 20, &hit));
}

TEST_F(Queries, SeeKinematicBodiesWhereCodePutThemThisFrame) {
  // Spans x from -3 to 3 at the ray's height, so the ray at x = 0 meets it before the wall.
  Object* bar = Box("Bar", {0, 1, -3}, {6, 0.5f, 0.5f}, true);
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.Collider->GetObject().Name(), "Bar");
  // Turned upright and out of the ray's way, no step since.
  bar->GetTransform().SetPosition({2, 1, -3});
  // Both changes must be seen: moved but not turned, the bar would span x from -1 to 5 and still
  // block the ray. Upright it covers only 1.75 to 2.25.
  bar->GetTransform().SetRotation(Quaternion::Euler(0, 0, 90));
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.Collider->GetObject().Name(), "Wall");
}

// The children sit at x = 9 and x = 11, clear of the wall, and share the cart's rigidbody. A hit
// must name the child's own collider but the parent's body.
TEST_F(Queries, HitsNameTheColliderInsideABody) {
  Object* cart = Object::Create("Cart");
  cart->GetTransform().SetPosition({10, 1, 0});
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Object* left = Object::Create("Left", &cart->GetTransform());
  left->GetTransform().SetLocalPosition({-1, 0, 0});
  left->AddComponent<BoxCollider>();
  Object* right = Object::Create("Right", &cart->GetTransform());
  right->GetTransform().SetLocalPosition({1, 0, 0});
  right->AddComponent<SphereCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({11, 1, -5}, {0, 0, 1}, 10, &hit));
  EXPECT_EQ(hit.Collider, right->GetComponent<Collider>());
  EXPECT_EQ(hit.Rigidbody, rb);
  EXPECT_NEAR(hit.Distance, 4.5f, 1e-3f);
  // The left box's face is at z = -0.5, so the sphere travels 5 - 0.5 - 0.25 = 4.25 units.
  ASSERT_TRUE(Physics::SphereCast({9, 1, -5}, 0.25f, {0, 0, 1}, 10, &hit));
  EXPECT_EQ(hit.Collider, left->GetComponent<Collider>());
  EXPECT_NEAR(hit.Distance, 4.25f, 0.02f);
}

}  // namespace
