/*
 * Holds the rig's animation as JSON text and turns it into assets that are looked up by name.
 * RegisterRigAssets parses the five clips, then the controller, and puts each in the asset table
 * as soon as it has been read. The parts are tied together by strings alone: track paths follow
 * the object names BuildHumanoid creates below the root, event methods are those RigDriver
 * registers, and the controller's triggers are those RigDriver sets. Renaming one of these means
 * changing it on both sides. Idle has a track for each of the 11 parts, with single keys for those
 * that hold still; the other clips track fewer.
 */
#include "rig_assets.h"

#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"

namespace rig {

using namespace engine;

namespace {

// Idle: breathing, a slow sway of the spine and the arms, the head looking about a little.
constexpr const char* kIdle = R"({
  "loop": true, "length": 2,
  "tracks": [
    {"path": "Pelvis", "property": "position", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 1, 0]}, {"time": 1, "value": [0, 0.98, 0]}, {"time": 2, "value": [0, 1, 0]}]},
    {"path": "Pelvis/Spine", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -2]}, {"time": 1, "value": [2, 0, 2]}, {"time": 2, "value": [0, 0, -2]}]},
    {"path": "Pelvis/Spine/Head", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, -6, 0]}, {"time": 1, "value": [4, 6, 0]}, {"time": 2, "value": [0, -6, 0]}]},
    {"path": "Pelvis/Spine/ArmL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [4, 0, -8]}, {"time": 1, "value": [-4, 0, -10]}, {"time": 2, "value": [4, 0, -8]}]},
    {"path": "Pelvis/Spine/ArmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [-4, 0, 8]}, {"time": 1, "value": [4, 0, 10]}, {"time": 2, "value": [-4, 0, 8]}]},
    {"path": "Pelvis/Spine/ArmL/ForearmL", "property": "rotation", "keys": [{"time": 0, "value": [-10, 0, 0]}]},
    {"path": "Pelvis/Spine/ArmR/ForearmR", "property": "rotation", "keys": [{"time": 0, "value": [-10, 0, 0]}]},
    {"path": "Pelvis/LegL", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegR", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegL/ShinL", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegR/ShinR", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})";

// Bored: a look to each side and a scratch of the head, then back to idle.
constexpr const char* kBored = R"({
  "length": 2.4,
  "tracks": [
    {"path": "Pelvis/Spine/Head", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, -45, 0]}, {"time": 1.1, "value": [0, 45, 0]},
      {"time": 1.7, "value": [10, 0, 8]}, {"time": 2.4, "value": [0, 0, 0]}]},
    {"path": "Pelvis/Spine/ArmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 8]}, {"time": 1.2, "value": [0, 0, 8]}, {"time": 1.6, "value": [-160, 0, 20]},
      {"time": 2.0, "value": [-160, 0, 20]}, {"time": 2.4, "value": [0, 0, 8]}]},
    {"path": "Pelvis/Spine/ArmR/ForearmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [-10, 0, 0]}, {"time": 1.6, "value": [-70, 0, 0]}, {"time": 1.8, "value": [-50, 0, 0]},
      {"time": 2.0, "value": [-70, 0, 0]}, {"time": 2.4, "value": [-10, 0, 0]}]}]})";

// Jump: crouch, spring up with the arms raised, tuck the legs, land.
constexpr const char* kJump = R"({
  "length": 0.7,
  "tracks": [
    {"path": "Pelvis", "property": "position", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 1, 0]}, {"time": 0.15, "value": [0, 0.8, 0]}, {"time": 0.4, "value": [0, 1.6, 0]},
      {"time": 0.6, "value": [0, 0.85, 0]}, {"time": 0.7, "value": [0, 1, 0]}]},
    {"path": "Pelvis/Spine/ArmL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -8]}, {"time": 0.15, "value": [40, 0, -10]}, {"time": 0.4, "value": [-170, 0, -15]},
      {"time": 0.7, "value": [0, 0, -8]}]},
    {"path": "Pelvis/Spine/ArmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 8]}, {"time": 0.15, "value": [40, 0, 10]}, {"time": 0.4, "value": [-170, 0, 15]},
      {"time": 0.7, "value": [0, 0, 8]}]},
    {"path": "Pelvis/LegL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.15, "value": [-40, 0, 0]}, {"time": 0.3, "value": [0, 0, 0]},
      {"time": 0.45, "value": [-60, 0, 0]}, {"time": 0.6, "value": [-30, 0, 0]}, {"time": 0.7, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.15, "value": [-40, 0, 0]}, {"time": 0.3, "value": [0, 0, 0]},
      {"time": 0.45, "value": [-60, 0, 0]}, {"time": 0.6, "value": [-30, 0, 0]}, {"time": 0.7, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegL/ShinL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.15, "value": [70, 0, 0]}, {"time": 0.3, "value": [0, 0, 0]},
      {"time": 0.45, "value": [100, 0, 0]}, {"time": 0.6, "value": [50, 0, 0]}, {"time": 0.7, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegR/ShinR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.15, "value": [70, 0, 0]}, {"time": 0.3, "value": [0, 0, 0]},
      {"time": 0.45, "value": [100, 0, 0]}, {"time": 0.6, "value": [50, 0, 0]}, {"time": 0.7, "value": [0, 0, 0]}]}],
  "events": [{"time": 0.15, "method": "OnJumpStart"}, {"time": 0.6, "method": "OnJumpStop"}]})";

// Fly: arms spread like wings and beating, the body lifted and leaning forward, legs trailing.
constexpr const char* kFly = R"({
  "length": 1.6,
  "tracks": [
    {"path": "Pelvis", "property": "position", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 1, 0]}, {"time": 0.4, "value": [0, 1.4, 0.2]}, {"time": 1.2, "value": [0, 1.5, 0.2]},
      {"time": 1.6, "value": [0, 1, 0]}]},
    {"path": "Pelvis/Spine", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.4, "value": [35, 0, 0]}, {"time": 1.2, "value": [35, 0, 0]},
      {"time": 1.6, "value": [0, 0, 0]}]},
    {"path": "Pelvis/Spine/ArmL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -8]}, {"time": 0.3, "value": [0, 0, -80]}, {"time": 0.5, "value": [0, 0, -110]},
      {"time": 0.7, "value": [0, 0, -70]}, {"time": 0.9, "value": [0, 0, -110]}, {"time": 1.1, "value": [0, 0, -70]},
      {"time": 1.6, "value": [0, 0, -8]}]},
    {"path": "Pelvis/Spine/ArmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 8]}, {"time": 0.3, "value": [0, 0, 80]}, {"time": 0.5, "value": [0, 0, 110]},
      {"time": 0.7, "value": [0, 0, 70]}, {"time": 0.9, "value": [0, 0, 110]}, {"time": 1.1, "value": [0, 0, 70]},
      {"time": 1.6, "value": [0, 0, 8]}]},
    {"path": "Pelvis/LegL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.4, "value": [30, 0, -5]}, {"time": 1.2, "value": [30, 0, -5]},
      {"time": 1.6, "value": [0, 0, 0]}]},
    {"path": "Pelvis/LegR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.4, "value": [30, 0, 5]}, {"time": 1.2, "value": [30, 0, 5]},
      {"time": 1.6, "value": [0, 0, 0]}]}],
  "events": [{"time": 1.6, "method": "OnFlyEnd"}]})";

// Win: a dance with both arms waving overhead and the hips swinging.
constexpr const char* kWin = R"({
  "loop": true, "length": 1,
  "tracks": [
    {"path": "Pelvis", "property": "position", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 1, 0]}, {"time": 0.25, "value": [0.05, 0.92, 0]}, {"time": 0.5, "value": [0, 1, 0]},
      {"time": 0.75, "value": [-0.05, 0.92, 0]}, {"time": 1, "value": [0, 1, 0]}]},
    {"path": "Pelvis/Spine", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, -15, 0]}, {"time": 0.5, "value": [0, 15, 0]}, {"time": 1, "value": [0, -15, 0]}]},
    {"path": "Pelvis/Spine/ArmL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -150]}, {"time": 0.5, "value": [0, 0, -170]}, {"time": 1, "value": [0, 0, -150]}]},
    {"path": "Pelvis/Spine/ArmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 170]}, {"time": 0.5, "value": [0, 0, 150]}, {"time": 1, "value": [0, 0, 170]}]},
    {"path": "Pelvis/Spine/ArmL/ForearmL", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -30]}, {"time": 0.5, "value": [0, 0, 30]}, {"time": 1, "value": [0, 0, -30]}]},
    {"path": "Pelvis/Spine/ArmR/ForearmR", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, -30]}, {"time": 0.5, "value": [0, 0, 30]}, {"time": 1, "value": [0, 0, -30]}]},
    {"path": "Pelvis/Spine/Head", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 10]}, {"time": 0.5, "value": [0, 0, -10]}, {"time": 1, "value": [0, 0, 10]}]}]})";

// Idle is the hub: Jump, Fly and Bored can be entered only from it, and return to it through
// exit_time without a trigger. Win and StartOver are accepted from any state. Win loops and has no
// exit of its own, so the dance goes on until StartOver (the R key) leads back to Idle; SPACE has
// no transition out of it. The way back from Jump also asks for IDLE == 1, which holds through the
// parameter's default, as RigDriver sets only triggers. With another default, a finished jump
// would not return to Idle by that transition. State names matter too: RigDriver compares against
// "Idle".
constexpr const char* kController = R"({
  "parameters": [
    {"name": "IDLE", "type": "int", "default": 1},
    {"name": "Jump", "type": "trigger"}, {"name": "Fly", "type": "trigger"}, {"name": "Bored", "type": "trigger"},
    {"name": "Win", "type": "trigger"}, {"name": "StartOver", "type": "trigger"}],
  "default": "Idle",
  "states": [
    {"name": "Idle", "clip": "RigIdle"}, {"name": "Bored", "clip": "RigBored"}, {"name": "Jump", "clip": "RigJump"},
    {"name": "Fly", "clip": "RigFly"}, {"name": "Win", "clip": "RigWin"}],
  "transitions": [
    {"from": "any", "to": "Win", "conditions": [{"param": "Win"}], "duration": 0.2},
    {"from": "any", "to": "Idle", "conditions": [{"param": "StartOver"}], "duration": 0.25},
    {"from": "Idle", "to": "Jump", "conditions": [{"param": "Jump"}], "duration": 0.1},
    {"from": "Idle", "to": "Fly", "conditions": [{"param": "Fly"}], "duration": 0.15},
    {"from": "Idle", "to": "Bored", "conditions": [{"param": "Bored"}], "duration": 0.25},
    {"from": "Bored", "to": "Idle", "exit_time": 1, "duration": 0.25},
    {"from": "Jump", "to": "Idle", "exit_time": 1, "duration": 0.1, "conditions": [{"param": "IDLE", "op": "==", "value": 1}]},
    {"from": "Fly", "to": "Idle", "exit_time": 1, "duration": 0.2}]})";

}  // namespace

// Stops at the first document that does not parse, logs its error and returns false. What was
// added before that stays in the table: if kJump failed, RigIdle and RigBored would be registered,
// but RigFly, RigWin and the controller would not. A false result therefore means an incomplete
// set, and BuildRigScene answers it by building nothing at all. The function keeps no record of
// having run, so each build of the scene parses the documents again and adds them under the same
// names.
bool RegisterRigAssets() {
  // Each name serves twice, as the name handed to the parser and as the key in the asset table. It
  // has to equal the "clip" entry of a state in kController: the state "Jump" asks for "RigJump",
  // so that is the key kJump needs here. A new clip needs a row in this list as well as a state
  // that names it.
  const std::pair<const char*, const char*> clips[] = {
      {"RigIdle", kIdle}, {"RigBored", kBored}, {"RigJump", kJump}, {"RigFly", kFly}, {"RigWin", kWin}};
  // The clips go in ahead of the controller, so the names it refers to are already in the table by
  // the time it is parsed and used.
  for (const auto& [name, text] : clips) {
    auto clip = AnimationClip::Parse(text, name);
    // The result holds either a clip or an error text, so it has to be tested before Value() is
    // read further down.
    if (!clip.Ok()) {
      Log::Error(clip.Error());
      // Leaves at once instead of trying the remaining clips, so a run logs one error at most; a
      // second broken document shows up only after the first has been mended.
      return false;
    }
    // The table is keyed by type and name here, and the type has to be the one used for the
    // lookup, as with the controller that BuildRigScene finds.
    AssetTable::Add<AnimationClip>(name, clip.Value());
  }
  // Reached only when all five clips have been read and added. The parse is checked in the same
  // way as theirs, and a failure here leaves the clips registered without a controller.
  auto controller = AnimatorController::Parse(kController, "Rig");
  if (!controller.Ok()) {
    Log::Error(controller.Error());
    return false;
  }
  // BuildRigScene looks the controller up under this same "Rig" and gives it to the animator. The
  // root object and the scene are also called "Rig", but those names are separate from this key
  // and need not change with it.
  AssetTable::Add<AnimatorController>("Rig", controller.Value());
  return true;
}

}  // namespace rig
