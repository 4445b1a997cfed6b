// Internal: reads a clip from an already parsed JSON value (controllers hold clips inline).
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"

namespace engine {

struct ClipReader {
  // `where` names the document (and the place in it) for error texts.
  static Result<std::shared_ptr<AnimationClip>> Read(const nlohmann::json& j, std::string name, const std::string& where);
};

}  // namespace engine
