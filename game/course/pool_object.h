// PoolObject: the component every pooled copy carries (its pool's tag, its slot, when it was last
// enabled); IPoolObject: what one component of a pooled copy may implement to hear when the copy
// is handed out and when it goes back.
#pragma once

#include <string>

#include "engine/scene/component.h"

namespace Brannoc {

class IPoolObject {
 public:
  virtual ~IPoolObject() = default;
  // Right after the copy is handed out and activated.
  virtual void PoolBeginPlay() = 0;
  // Right before it is deactivated on its way back.
  virtual void PoolEndPlay() = 0;
};

class PoolObject : public engine::Component {
  BRANNOC_COMPONENT(PoolObject)
 public:
  std::string PoolTag;        // the tag of its pool
  int PoolID = 0;             // its slot in the pool's in-use array, fixed for the copy's life
  float ActivationTime = 0;   // seconds since the scene loaded, when it was last enabled

  void Init(std::string TagToSet, int IDToSet);
  // "{tag} {id} Time: {activation time}"
  std::string ToString() const;

  void Awake() override;
  void OnEnable() override;
};

}  // namespace Brannoc
