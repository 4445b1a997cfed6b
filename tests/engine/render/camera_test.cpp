/*
 * Checks how a camera converts between world positions and screen pixels, and which camera counts
 * as the main one. Each test declares its HeadlessRunner before making cameras, then reads the
 * results directly without stepping a frame. The pixel values expected here follow from the
 * runner's 540 x 960 screen, so another screen size would change them.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

Camera* MakeCamera(Vector3 position, Vector3 euler, const char* tag = "MainCamera") {
  Object* o = Object::Create("Camera");
  o->SetTag(tag);
  o->GetTransform().SetPosition(position);
  o->GetTransform().SetEulerAngles(euler);
  return o->AddComponent<Camera>();
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
  HeadlessRunner run;  // a 540 x 960 screen
  const struct {
    Vector3 position, euler;
    bool orthographic;
  } cameras[] = {{{0, 2, -6}, {14, 0, 0}, false}, {{3, 5, 1}, {30, 200, 10}, false}, {{0, 0, 0}, {0, 0, 0}, true}};
  // Here z is the depth in world units. It stays above 0 because at depth 0 every pixel of a
  // perspective view falls on the eye, and x and y could not be recovered.
  const Vector3 screen_points[] = {{270, 480, 1}, {0, 0, 5}, {540, 960, 20}, {100, 800, 0.5f}};
  for (const auto& c : cameras) {
    Camera* cam = MakeCamera(c.position, c.euler);
    cam->Orthographic = c.orthographic;
    for (Vector3 s : screen_points) {
      SCOPED_TRACE(testing::Message() << "screen " << s.x << "," << s.y << "," << s.z);
      Vector3 w = cam->ScreenToWorldPoint(s);
      Vector3 back = cam->WorldToScreenPoint(w);
      EXPECT_NEAR(back.x, s.x, 1e-2f);
      EXPECT_NEAR(back.y, s.y, 1e-2f);
      EXPECT_NEAR(back.z, s.z, 1e-3f);
      // The depth is the distance along the camera's forward direction.
      EXPECT_NEAR(Vector3::Dot(w - c.position, cam->Forward()), s.z, 1e-3f);
    }
    // Removed before the next case, so one camera exists at a time.
    DestroyImmediate(&cam->GetObject());
  }
}

TEST(Camera, ScreenCentreLooksForwardAndRaysPassThroughTheirPoints) {
  HeadlessRunner run;
  Camera* cam = MakeCamera({1, 2, 3}, {20, 45, 0});
  Vector3 centre = cam->ScreenToWorldPoint({270, 480, 10});
  EXPECT_TRUE(Vector3::Approximately(centre, Vector3{1, 2, 3} + cam->Forward() * 10, 1e-3f));
  Vector3 target{4, 1, 9};
  Vector3 s = cam->WorldToScreenPoint(target);
  Ray ray = cam->ScreenPointToRay(Vector2{s.x, s.y});
  // The dot products below give distances along the ray only if the direction has unit length.
  EXPECT_NEAR(ray.Direction.Magnitude(), 1, 1e-5f);
  Vector3 to_target = target - ray.Origin;
  // The target lies on the ray: no distance off the line.
  Vector3 off = to_target - ray.Direction * Vector3::Dot(to_target, ray.Direction);
  EXPECT_LT(off.Magnitude(), 1e-3f);
  // The offset alone would also be near zero for a ray pointing directly away from the target.
  EXPECT_GT(Vector3::Dot(to_target, ray.Direction), 0);
}

TEST(Camera, PerspectiveProjectsTheFieldOfView) {
  HeadlessRunner run;
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  cam->FieldOfView = 90;
  // At depth 1 a 90° view spans y from -1 to 1: (0, 1, 1) is at the top edge.
  Vector3 top = cam->WorldToScreenPoint({0, 1, 1});
  EXPECT_NEAR(top.x, 270, 1e-3f);
  // Half of 90° has tangent 1, so y = 1 at depth 1 lands at 480 + 480 * 1 / 1 = 960.
  EXPECT_NEAR(top.y, 960, 1e-2f);
  // Points behind the camera have a negative depth.
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -2}).z, 0);
  // The view matrix ignores the transform's scale.
  cam->GetTransform().SetLocalScale({3, 3, 3});
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 1, 1}).y, 960, 1e-2f);
}

TEST(Camera, MainIsTheFirstEnabledTaggedCameraElseTheFirst) {
  HeadlessRunner run;
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* plain = MakeCamera({}, {}, "Untagged");
  EXPECT_EQ(Camera::Main(), plain);
  Camera* tagged = MakeCamera({}, {}, "MainCamera");
  Camera* second_tagged = MakeCamera({}, {}, "MainCamera");
  EXPECT_EQ(Camera::Main(), tagged);
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), second_tagged);
  // Deactivating the object rules its camera out just as disabling the component did above.
  second_tagged->GetObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), plain);
  DestroyImmediate(&plain->GetObject());
  // The two tagged cameras still exist, but neither one is eligible.
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace engine
