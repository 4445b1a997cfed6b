/*
 * Ends an effect once its particle system's Duration has passed since enabling. OnEnable schedules
 * DestroyAfterPB by name, OnDisable cancels it, and the call itself either switches the object off
 * or hands it to PoolDestroy.
 */
#include "game/visuals/vfx_destroy_after_playback.h"

#include "engine/render/particle_system.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/course/pool_extension_methods.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(VFXDestroyAfterPlayback) {
  r.Field("bJustDisable", &VFXDestroyAfterPlayback::bJustDisable);
  r.Field("MainPS", &VFXDestroyAfterPlayback::MainPS);
  r.Method("DestroyAfterPB", &VFXDestroyAfterPlayback::DestroyAfterPB);
}

void VFXDestroyAfterPlayback::OnEnable() {
  if (engine::ParticleSystem* ps = MainPS.Get()) {
    // Drops a call still pending, so an older timer cannot end this showing early.
    CancelInvoke("DestroyAfterPB");
    Invoke("DestroyAfterPB", ps->Duration);
  }
}

void VFXDestroyAfterPlayback::OnDisable() { CancelInvoke("DestroyAfterPB"); }

void VFXDestroyAfterPlayback::DestroyAfterPB() {
  if (bJustDisable) GetObject().SetActive(false);
  else PoolDestroy(&GetObject());
}

}  // namespace Brannoc
