// Asynchronous bundle and asset loads end at frames that do not depend on the wall clock in
// headless runs (the worker's speed changes nothing), while outside headless runs the frame never
// waits for the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/support/bundle_fixture.h"
#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_requests.h"
#include "engine/scene/template.h"

namespace {

using namespace engine;
using namespace engine::testing;

struct Frames {
  int bundle = -1, asset = -1, both = -1;
  bool operator==(const Frames&) const = default;
};

// Loads a bundle, then an asset of it and, in one frame, a second bundle and a second asset,
// with the worker held up by `delay` before each piece of work; gives the frames at which each
// was seen done.
Frames LoadWithSlowWorker(const std::string& path, std::chrono::milliseconds delay) {
  HeadlessRunner run;
  AssetJobs& jobs = AssetBundleSystem::Current().Jobs();
  auto slow = [&] {
    jobs.Submit([delay]() -> AssetJobs::Finish {
      std::this_thread::sleep_for(delay);
      return {};
    });
  };
  int frame = 0;
  auto step_until = [&](auto done) {
    EXPECT_TRUE(run.StepUntil([&] { return done() || (++frame, false); }, 50));
    return frame;
  };
  Frames out;
  slow();
  auto bundle = AssetBundle::LoadFromFileAsync(path);
  out.bundle = step_until([&] { return bundle->IsDone(); });
  EXPECT_TRUE(bundle->Bundle()) << bundle->Error();
  if (!bundle->Bundle()) return out;
  slow();
  auto asset = bundle->Bundle()->LoadAsync<Template>("Panels/Panel.json");
  out.asset = step_until([&] { return asset->IsDone(); });
  EXPECT_TRUE(asset->Get<Template>()) << asset->Error();
  auto second = AssetBundle::LoadFromFileAsync(path, "again");
  slow();
  auto text = bundle->Bundle()->LoadAsync<std::string>("Texts/Credits.txt");
  out.both = step_until([&] { return second->IsDone() && text->IsDone(); });
  EXPECT_TRUE(second->Bundle() && text->Get<std::string>());
  return out;
}

TEST(AsyncLoadFrames, HeadlessRunsSeeLoadsEndAtTheSameFramesHoweverSlowTheWorker) {
  TempFolder dir;
  WriteSources(dir.Path() + "/src");
  ASSERT_TRUE(PackFolder(dir.Path() + "/src", dir.Path() + "/general").Ok());
  const std::string path = dir.Path() + "/general";
  // Each load is seen done at the first frame after it was asked for.
  const Frames expected{1, 2, 3};
  for (int ms : {0, 40, 0, 150, 5}) EXPECT_EQ(LoadWithSlowWorker(path, std::chrono::milliseconds(ms)), expected) << ms << " ms";
}

TEST(AsyncLoadFrames, OutsideHeadlessRunsPollingNeverWaitsForTheWorker) {
  AssetJobs jobs;  // as a windowed app's system keeps it: not waiting
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  bool finished = false;
  jobs.Submit([started]() -> AssetJobs::Finish {
    started.wait();  // held until the test lets it go: a poll that waited would never return
    return [] {};
  });
  jobs.Submit([&finished]() -> AssetJobs::Finish { return [&finished] { finished = true; }; });
  jobs.Poll();
  EXPECT_FALSE(finished);
  go.set_value();
  jobs.Drain();
  EXPECT_TRUE(finished);
}

TEST(AsyncLoadFrames, AWaitingPollFinishesEveryJobSubmittedBeforeIt) {
  AssetJobs jobs;
  jobs.SetWaitEachPoll(true);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i)
    jobs.Submit([i, &order, &jobs]() -> AssetJobs::Finish {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return [i, &order, &jobs] {
        order.push_back(i);
        // Work a finish submits belongs to the next poll.
        if (i == 0) jobs.Submit([&order]() -> AssetJobs::Finish { return [&order] { order.push_back(9); }; });
      };
    });
  jobs.Poll();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  jobs.Poll();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 9}));
}

}  // namespace
