#include "engine/render/gpu_resources.h"

namespace engine::gpu {

namespace {
struct Queue {
  uint64_t live = 0;
  uint64_t last = 0;
  std::vector<Released> released;
};
// Never destroyed: assets held in static storage may release their names during exit.
Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}
}  // namespace

uint64_t LiveGeneration() { return Q().live; }

uint64_t BeginGeneration() {
  Q().live = ++Q().last;
  Q().released.clear();
  return Q().live;
}

void EndGeneration() {
  Q().live = 0;
  Q().released.clear();
}

void Release(Kind kind, uint32_t name, uint64_t generation) {
  if (name == 0 || generation == 0 || generation != Q().live) return;
  Q().released.push_back({kind, name});
}

std::vector<Released> TakeReleased() {
  std::vector<Released> out;
  out.swap(Q().released);
  return out;
}

}  // namespace engine::gpu
