#include "engine/render/gl_renderer.h"

namespace engine {

std::unique_ptr<GlRenderer> MakeGlRenderer(int, int, std::string& error) {
  error = "the GL renderer is not finished yet";
  return nullptr;
}

}  // namespace engine
