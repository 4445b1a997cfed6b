/*
 * Gathers triangles from many additions into one vertex list and one index list, plus draw
 * commands that each cover an unbroken run of indices sharing a texture and clip.
 */
#include "engine/render/ui_batch.h"

#include <cassert>

namespace engine {

void UiBatch::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
}

void UiBatch::Add(const Texture* texture, const UiVertex* vertices, size_t count, const uint32_t* indices,
                  size_t index_count, const Rect* clip) {
  if (count == 0 || index_count == 0 || !vertices || !indices) return;
  const uint32_t base = uint32_t(vertices_.size());
  const size_t first = indices_.size();
  vertices_.insert(vertices_.end(), vertices, vertices + count);
  for (size_t i = 0; i + 2 < index_count; i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    assert(a < count && b < count && c < count && "UiBatch::Add: index outside the vertices");
    if (a >= count || b >= count || c >= count) continue;  // release builds drop the bad triangle
    // Callers number their vertices from 0, so base shifts them: after 4 earlier vertices, index 2
    // becomes 6.
    indices_.push_back(base + a);
    indices_.push_back(base + b);
    indices_.push_back(base + c);
  }
  const size_t added = indices_.size() - first;
  if (added == 0) {
    // No triangle survived, so the vertices just appended are taken back.
    vertices_.resize(base);
    return;
  }
  const bool clipped = clip != nullptr;
  const Rect r = clipped ? *clip : Rect{};
  if (!commands_.empty()) {
    UiDrawCommand& last = commands_.back();
    // The last command must also end exactly where this addition began, since a command is one
    // unbroken range.
    if (last.Texture == texture && last.Clipped == clipped && (!clipped || last.Clip == r) &&
        last.FirstIndex + last.IndexCount == first) {
      last.IndexCount += added;
      return;
    }
  }
  commands_.push_back(UiDrawCommand{texture, clipped, r, first, added});
}

}  // namespace engine
