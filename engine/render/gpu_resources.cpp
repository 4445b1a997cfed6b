#include "engine/render/gpu_resources.h"

namespace engine::gpu {

namespace {
struct Queue {
  uint64_t Live = 0;
  uint64_t Last = 0;
  std::vector<engine::gpu::Released> Released;
};
// Never destroyed: assets held in static storage may release their names during exit.
Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}
}  // namespace

uint64_t LiveGeneration() { return Q().Live; }

uint64_t BeginGeneration() {
  Q().Live = ++Q().Last;
  Q().Released.clear();
  return Q().Live;
}

void EndGeneration() {
  Q().Live = 0;
  Q().Released.clear();
}

void Release(Kind kind, uint32_t name, uint64_t generation) {
  if (name == 0 || generation == 0 || generation != Q().Live) return;
  Q().Released.push_back({kind, name});
}

std::vector<Released> TakeReleased() {
  std::vector<Released> out;
  out.swap(Q().Released);
  return out;
}

}  // namespace engine::gpu
