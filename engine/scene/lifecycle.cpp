#include "engine/scene/lifecycle.h"

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_manager.h"

namespace engine {

// ---- awake, enable, disable ------------------------------------------------------------------

void Lifecycle::Refresh(Component& c) {
  Object& o = *c.object_;
  // A component being destroyed has had (or is having) its last OnDisable: nothing brings it back.
  if (c.destroyed_ || c.destroy_pending_ || !o.scene_) return;
  if (!o.active_in_hierarchy_) {
    if (c.enabled_state_) {
      c.enabled_state_ = false;
      c.OnDisable();
    }
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may have deactivated, disabled or destroyed it.
    if (c.destroyed_ || !o.active_in_hierarchy_) return;
  }
  bool want = c.enabled_;
  if (want && !c.enabled_state_) {
    c.enabled_state_ = true;
    c.OnEnable();
  } else if (!want && c.enabled_state_) {
    c.enabled_state_ = false;
    c.OnDisable();
  }
}

void Lifecycle::PropagateActive(Object& o, bool parent_active) {
  bool now = parent_active && o.active_self_;
  if (now != o.active_in_hierarchy_) {
    o.active_in_hierarchy_ = now;
    auto comps = o.components_;
    if (!now && SceneManager::Exists())
      for (auto& c : comps) SceneManager::Current().Routines().StopAllOf(c.get());
    for (auto& c : comps) {
      if (o.destroyed_) return;
      Refresh(*c);
    }
  }
  auto children = o.transform_.children_;
  for (Transform* child : children) {
    if (o.destroyed_) return;
    if (!child->GetObject().destroyed_) PropagateActive(child->GetObject(), o.active_in_hierarchy_);
  }
}

// ---- destruction ------------------------------------------------------------------------------

namespace {
// What a destroyed component leaves behind in the frame: its routines and delayed calls.
void ReleaseComponent(Component& c) {
  if (SceneManager::Exists()) {
    SceneManager::Current().Routines().StopAllOf(&c);
    SceneManager::Current().Delayed().Cancel(&c);
  }
}
}  // namespace

void Lifecycle::DestroyNow(Component& c) {
  if (c.destroyed_ || c.destroy_pending_) return;
  Object& o = *c.object_;
  c.destroy_pending_ = true;
  if (c.enabled_state_) {
    c.enabled_state_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  ReleaseComponent(c);
  c.destroyed_ = true;
  if (o.scene_) o.scene_->UnregisterComponent(&c);
  for (auto it = o.components_.begin(); it != o.components_.end(); ++it) {
    if (it->get() == &c) {
      std::shared_ptr<Component> keep = *it;
      o.components_.erase(it);
      if (SceneManager::Exists()) SceneManager::Current().Bury(std::move(keep));
      break;
    }
  }
}

void Lifecycle::DestroyNow(Object& o) {
  if (o.destroyed_ || o.destroy_pending_) return;
  o.destroy_pending_ = true;
  // Children first, so a parent's OnDestroy can still tell its children went away. Children and
  // components added by these very messages go too: the passes go on until none is left (and a
  // pass that only ever adds more is cut short rather than looping for ever).
  constexpr int kMaxPasses = 64;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool any = false;
    auto children = o.transform_.children_;
    for (Transform* child : children) {
      Object& co = child->GetObject();
      // A child moved out from under this object by an earlier message stays.
      if (child->parent_ != &o.transform_ || co.destroyed_ || co.destroy_pending_) continue;
      DestroyNow(co);
      any = true;
    }
    // The children destroyed above did not take themselves out of this list one by one (that
    // would cost the square of their number): they go in one pass.
    std::erase_if(o.transform_.children_, [](Transform* t) { return t->object_->destroyed_; });
    std::vector<std::shared_ptr<Component>> fresh;
    for (auto& c : o.components_)
      if (!c->destroy_pending_ && !c->destroyed_) {
        c->destroy_pending_ = true;
        fresh.push_back(c);
      }
    for (auto& c : fresh)
      if (c->enabled_state_) {
        c->enabled_state_ = false;
        c->OnDisable();
      }
    for (auto& c : fresh)
      if (c->awoken_) c->OnDestroy();
    if (!fresh.empty()) any = true;
    if (!any) break;
  }
  // From here on nothing can join it: it reads as destroyed.
  o.destroyed_ = true;
  auto comps = o.components_;
  for (auto& c : comps) {
    ReleaseComponent(*c);
    c->destroyed_ = true;
    if (o.scene_) o.scene_->UnregisterComponent(c.get());
  }
  o.transform_.DetachFromParent();
  if (o.scene_) {
    std::shared_ptr<Object> keep = o.scene_->TakeObject(&o);
    if (keep && SceneManager::Exists()) SceneManager::Current().Bury(std::move(keep));
  }
}

// ---- the frame's messages -----------------------------------------------------------------------

void Lifecycle::StartPending(Scene& scene) {
  auto& comps = scene.components_;
  // Including components made by another's Start: the list is read afresh by index.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (c && c->enabled_state_ && !c->started_) {
      c->started_ = true;
      c->Start();
    }
  }
}

// One loop per message, so that the choice of message is made once per scene, not per component.
template <class Send>
void Lifecycle::SendToStarted(Scene& scene, uint8_t message, Send send) {
  auto& comps = scene.components_;
  // Components made by these very messages wait for the next frame.
  const size_t n = comps.size();
  for (size_t i = 0; i < n && i < comps.size(); ++i) {
    Component* c = comps[i];
    if (c && c->enabled_state_ && c->started_ && (c->frame_messages_ & message)) send(*c);
  }
}

void Lifecycle::SendFixedUpdate(Scene& scene) {
  SendToStarted(scene, Component::FIXED_UPDATE, [](Component& c) { c.FixedUpdate(); });
}
void Lifecycle::SendUpdate(Scene& scene) {
  SendToStarted(scene, Component::UPDATE, [](Component& c) { c.Update(); });
}
void Lifecycle::SendLateUpdate(Scene& scene) {
  SendToStarted(scene, Component::LATE_UPDATE, [](Component& c) { c.LateUpdate(); });
}

// The scene manager's frame steps live here, beside the rules they apply. They run three times a
// frame whatever the scenes hold: a scene without components costs a test, not a loop.

bool Lifecycle::HasComponents(const Scene* scene) { return scene && !scene->components_.empty(); }

void SceneManager::FixedUpdate() {
  if (Lifecycle::HasComponents(persistent_.get())) Lifecycle::SendFixedUpdate(*persistent_);
  if (Lifecycle::HasComponents(active_.get())) Lifecycle::SendFixedUpdate(*active_);
}

void SceneManager::Update() {
  // Persistent scene first; in each, Start for those that have not started, then Update.
  if (Lifecycle::HasComponents(persistent_.get())) {
    Lifecycle::StartPending(*persistent_);
    Lifecycle::SendUpdate(*persistent_);
  }
  if (Lifecycle::HasComponents(active_.get())) {
    Lifecycle::StartPending(*active_);
    Lifecycle::SendUpdate(*active_);
  }
}

void SceneManager::LateUpdate() {
  if (Lifecycle::HasComponents(persistent_.get())) Lifecycle::SendLateUpdate(*persistent_);
  if (Lifecycle::HasComponents(active_.get())) Lifecycle::SendLateUpdate(*active_);
}

}  // namespace engine
