#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(RenderSystem, 1000);

uint32_t PixelImage::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const uint8_t* p = Rgba.data() + (size_t(y) * size_t(Width) + size_t(x)) * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

void RenderSystem::SubmitUi(const UiBatch& batch, int sort_order) {
  if (view_is_last_frame_) {
    // The first submission of a new frame: last frame's batches are forgotten now.
    submitted_count_ = 0;
    submitted_view_.clear();
    view_is_last_frame_ = false;
  }
  // Slots are reused from frame to frame, so copying a batch seldom allocates.
  if (submitted_count_ == submitted_.size()) submitted_.emplace_back();
  submitted_[submitted_count_].first = sort_order;
  submitted_[submitted_count_].second = batch;
  ++submitted_count_;
  SortSubmitted();
}

void RenderSystem::SortSubmitted() {
  // Rebuilt after every submission (a new slot may move the others). An insertion sort keeps equal
  // orders in submission order without the scratch memory std::stable_sort takes; there are few.
  submitted_view_.clear();
  for (size_t i = 0; i < submitted_count_; ++i) {
    submitted_view_.emplace_back(submitted_[i].first, &submitted_[i].second);
    for (size_t j = submitted_view_.size() - 1; j > 0 && submitted_view_[j].first < submitted_view_[j - 1].first; --j)
      std::swap(submitted_view_[j], submitted_view_[j - 1]);
  }
}

void RenderSystem::OnStart() {}

void RenderSystem::AttachGl(int drawable_width, int drawable_height) {
  drawable_width_ = drawable_width;
  drawable_height_ = drawable_height;
  std::string error;
  gl_ = MakeGlRenderer(drawable_width, drawable_height, error);
  if (!gl_) Log::Error("Renderer: cannot start on this GL context: " + error);
}

void RenderSystem::DetachGl() { gl_.reset(); }

void RenderSystem::SetDrawableSize(int width, int height) {
  drawable_width_ = width;
  drawable_height_ = height;
  if (gl_) gl_->SetDrawableSize(width, height);
}

void RenderSystem::OnRender() {
  if (view_is_last_frame_) {
    // Nothing was submitted this frame.
    submitted_count_ = 0;
    submitted_view_.clear();
  }
  stats_ = {};
  stats_.UiBatches = int(submitted_view_.size());
  has_capture_ = false;
  const AppConfig* config = Host::Exists() ? &Host::Current().Config() : nullptr;
  const bool screenshot_now = config && !config->Screenshot.empty() &&
                              int64_t(Time::FrameCount()) == config->ScreenshotFrame;
  builder_.Build(submitted_view_, frame_);
  if (gl_) {
    gl_->RenderFrame(frame_, stats_);
    if (capture_requested_ || screenshot_now) has_capture_ = gl_->ReadPixels(capture_);
    if (finish_each_frame_) gl_->Finish();
  } else {
    CountDraws(frame_, frame_.Post.Any(), stats_);
  }
  capture_requested_ = false;
  if (screenshot_now) {
    if (!has_capture_) {
      Log::Error("Screenshot '" + config->Screenshot + "' not written: nothing is drawn without a window");
    } else if (Result<bool> written = WritePng(config->Screenshot, capture_); !written) {
      Log::Error("Screenshot not written: " + written.Error());
    } else {
      Log::Info("Screenshot written to " + config->Screenshot + " at frame " + std::to_string(config->ScreenshotFrame));
    }
  }
  view_is_last_frame_ = true;
}

void RenderSystem::OnSceneUnloading(Scene& scene) {
  // Each scene's builder sets its own fog and ambient light.
  if (!scene.IsPersistent()) RenderSettings::Reset();
}

void RenderSystem::OnShutdown() { gl_.reset(); }

}  // namespace engine
