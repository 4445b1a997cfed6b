// The drawable components that are enabled now, in the order they were enabled: each adds itself
// in OnEnable and removes itself in OnDisable, so the renderer never searches the scenes.
#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class SpriteRenderer;
class ParticleSystem;
class TrailRenderer;
class Volume;

template <class T>
class RenderList {
 public:
  void Add(T* item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
  }
  void Remove(T* item) { std::erase(items_, item); }
  const std::vector<T*>& Items() const { return items_; }

 private:
  std::vector<T*> items_;
};

struct RenderWorld {
  RenderList<Camera> Cameras;
  RenderList<Light> Lights;
  RenderList<MeshRenderer> Meshes;
  RenderList<SpriteRenderer> Sprites;
  RenderList<ParticleSystem> Particles;
  RenderList<TrailRenderer> Trails;
  RenderList<Volume> Volumes;

  static RenderWorld& Get();
};

}  // namespace engine
