/*
 * Keeps a scene's lists of objects, roots and components, and hands objects over when they move or
 * the scene is emptied. The scene owns its objects through shared pointers; roots and components
 * are listed as raw pointers. A listed item stores its own slot, so removal needs no search: the
 * slot is set to null and a dirty flag raised, and a later compaction closes the gaps and
 * renumbers.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/scene/object.h"

namespace engine {

Scene::~Scene() = default;

namespace {
// As the largest size_t it fails the slot bounds tests, so an unlisted item needs no check of its
// own.
constexpr size_t kNoSlot = size_t(-1);
}  // namespace

void Scene::AddObject(std::shared_ptr<Object> object, bool as_root) {
  Object* o = object.get();
  o->scene_slot_ = objects_.size();
  objects_.push_back(std::move(object));
  ++live_objects_;
  if (as_root) AddRoot(o);
}

// Passes ownership to the caller, so dropping the result may free the object. Null when this scene
// does not list it.
std::shared_ptr<Object> Scene::TakeObject(Object* object) {
  RemoveRoot(object);
  size_t slot = object->scene_slot_;
  if (slot >= objects_.size() || objects_[slot].get() != object) return nullptr;
  std::shared_ptr<Object> keep = std::move(objects_[slot]);
  objects_[slot] = nullptr;
  object->scene_slot_ = kNoSlot;
  objects_dirty_ = true;
  --live_objects_;
  return keep;
}

void Scene::AddRoot(Object* o) {
  size_t slot = o->root_slot_;
  if (slot < roots_.size() && roots_[slot] == o) return;
  o->root_slot_ = roots_.size();
  roots_.push_back(o);
}

void Scene::RemoveRoot(Object* o) {
  size_t slot = o->root_slot_;
  if (slot >= roots_.size() || roots_[slot] != o) return;
  roots_[slot] = nullptr;
  o->root_slot_ = kNoSlot;
  roots_dirty_ = true;
}

// Removing B from A, B, C leaves A, null, C; here C moves from slot 2 to slot 1. Roots and
// RootIndex call this first, so they never show the gaps.
void Scene::CompactRoots() const {
  if (!roots_dirty_) return;
  std::erase(roots_, nullptr);
  for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->root_slot_ = i;
  roots_dirty_ = false;
}

const std::vector<Object*>& Scene::Roots() const {
  CompactRoots();
  return roots_;
}

std::vector<Object*> Scene::RootObjects() const { return Roots(); }

int Scene::RootIndex(const Object* o) const {
  CompactRoots();
  size_t slot = o->root_slot_;
  return slot < roots_.size() && roots_[slot] == o ? int(slot) : -1;
}

// The index applies after `o` is taken out: in A, B, C, moving A to 2 gives B, C, A, and an index
// of 9 is clamped to 2.
void Scene::MoveRoot(Object* o, int index) {
  int from = RootIndex(o);
  if (from < 0) return;
  roots_.erase(roots_.begin() + from);
  index = std::clamp(index, 0, int(roots_.size()));
  roots_.insert(roots_.begin() + index, o);
  for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->root_slot_ = i;
}

void Scene::RegisterComponent(Component* c) {
  const TypeInfo& type = c->Type();
  c->frame_messages_ = uint8_t((type.HasFixedUpdate ? Component::FIXED_UPDATE : 0) |
                               (type.HasUpdate ? Component::UPDATE : 0) |
                               (type.HasLateUpdate ? Component::LATE_UPDATE : 0));
  c->scene_slot_ = components_.size();
  components_.push_back(c);
}

void Scene::UnregisterComponent(Component* c) {
  // Null the slot rather than erase: the frame loop may be walking the list.
  size_t slot = c->scene_slot_;
  if (slot >= components_.size() || components_[slot] != c) return;
  components_[slot] = nullptr;
  c->scene_slot_ = kNoSlot;
  components_dirty_ = true;
}

// Shifts entries, so it must not run while one of the lists is being walked.
void Scene::CompactLists() {
  if (components_dirty_) {
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->scene_slot_ = i;
    components_dirty_ = false;
  }
  if (objects_dirty_) {
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->scene_slot_ = i;
    objects_dirty_ = false;
  }
  CompactRoots();
}

// Runs no messages. With the slots reset, a later TakeObject or UnregisterComponent for these
// items finds nothing to remove.
void Scene::ReleaseAll(std::vector<std::shared_ptr<Object>>& into) {
  for (auto& o : objects_)
    if (o) {
      o->scene_slot_ = o->root_slot_ = kNoSlot;
      into.push_back(std::move(o));
    }
  for (Component* c : components_)
    if (c) c->scene_slot_ = kNoSlot;
  objects_.clear();
  roots_.clear();
  components_.clear();
  live_objects_ = 0;
  objects_dirty_ = roots_dirty_ = components_dirty_ = false;
}

}  // namespace engine
