// AManager<T>: the singleton base of the game's long-lived components (Game, TheObjectPool).
//
//   class Game : public AManager<Game> {
//     BRANNOC_COMPONENT(Game)
//    public:
//     bool DontDOnLoad() const override { return true; }   // kept across scene loads
//   };
//   Game* game = Game::Instance();   // the registered one; made on a new object when there is none
//   if (Game::Exist()) ...           // without making one
//
// At most one instance of T is registered. The first T whose Awake runs registers itself (running
// Init first); a later one destroys its own scene object at the end of the frame and stays
// unregistered. The registration is a weak reference, so it reads as empty from the moment the
// instance is destroyed, whatever destroyed it (a scene load, the end of the app).
// A derived type that overrides Awake or OnDestroy calls the base's first.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/ref.h"
#include "engine/scene/type_info.h"

namespace Brannoc {

template <class T>
class AManager : public engine::Component {
 public:
  // Whether Init marks the instance's scene object to survive scene loads.
  virtual bool DontDOnLoad() const { return false; }
  virtual void Init() {
    if (DontDOnLoad()) engine::DontDestroyOnLoad(&GetObject());
    initialized = true;
  }
  // Nothing in the base; no manager overrides it.
  virtual void StartUp() {}

  // True when an instance is registered.
  static bool Exist() { return static_cast<bool>(instance); }
  // The registered instance; when none is registered, Create runs first.
  static T* Instance() {
    if (T* registered = instance.Get()) return registered;
    return Create();
  }
  // A new empty scene object named after T with a T component, recorded as the instance.
  static T* Create() {
    engine::Object* object = engine::Object::Create(std::string(T::StaticType().Name()));
    T* made = object->AddComponent<T>();  // registers itself in its Awake when it is the first
    instance = made;
    return made;
  }
  // Destroys the registered instance's scene object, at once or at the end of the frame; the
  // registration is cleared in every case.
  static void Destroy(bool immediate) {
    if (T* registered = instance.Get()) {
      engine::Object* object = &registered->GetObject();
      if (!object->IsDestroyed()) {
        if (immediate) engine::DestroyImmediate(object);
        else engine::Destroy(object);
      }
    }
    instance.Reset();
  }

  bool IsInitialized() const { return initialized; }

  void Awake() override {
    if (!instance) {
      if (!initialized) Init();
      instance = static_cast<T*>(this);
    } else if (instance.Get() != this) {
      engine::Destroy(&GetObject());
    }
  }
  void OnDestroy() override {
    if (instance.Get() == this || instance.Expired()) instance.Reset();
  }

 protected:
  bool initialized = false;

 private:
  static inline engine::Ref<T> instance;
};

}  // namespace Brannoc
