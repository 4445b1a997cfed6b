// Recording the run's input (--record FILE) as a script that --script plays back: the seed first,
// then every pointer event and key press with the frame it reached the game in, and the frame
// after the last one as "quit".
//
//   # brannoc recording
//   seed 1
//   412 down 0 270 480
//   413 up 0 270 480
//   2210 quit
//
// A headless run (fixed frame time) replayed from its recording on the same data folder state runs
// the same frames: the same taps land on the same frames, so the same dashes, crashes and finishes
// follow. A key is replayed as a press of one frame. Positions keep every digit of the float.
#include <cstdio>
#include <fstream>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/system.h"
#include "engine/input/input.h"
#include "engine/time/time.h"

namespace engine {

namespace {

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

class InputRecorderSystem : public System {
 public:
  void OnStart() override {
    const AppConfig& config = Host::Current().Config();
    if (config.Record.empty()) return;
    out_.open(config.Record, std::ios::binary | std::ios::trunc);
    if (!out_) {
      Log::Error("Input recording " + config.Record + " cannot be written");
      Host::Current().RequestQuit(2);
      return;
    }
    // Without --seed the run starts from the default seed, whatever draws came before in this
    // process. A script played along may seed it again (systems start before any scene loads), so
    // the seed is written once every system has started.
    if (!config.Seed) Random::InitState(Random::kDefaultSeed);
  }

  void OnInput() override {
    if (!out_.is_open()) return;
    if (!header_written_) {
      out_ << "# brannoc recording\nseed " << Random::Seed() << "\n";
      header_written_ = true;
    }
    const InputState& in = Input::State();
    const uint64_t frame = Time::Current().FrameCount;
    for (const PointerEvent& e : in.FrameEvents()) {
      const char* verb = e.Kind == PointerEventKind::DOWN   ? "down"
                         : e.Kind == PointerEventKind::MOVE ? "move"
                                                            : "up";  // a cancelled touch ends as a release
      out_ << frame << " " << verb << " " << e.PointerId << " " << Number(e.Position.x) << " " << Number(e.Position.y)
           << "\n";
    }
    for (int k = int(KeyCode::NONE) + 1; k < int(KeyCode::COUNT); ++k)
      if (in.KeyPressed(KeyCode(k))) out_ << frame << " key " << KeyCodeName(KeyCode(k)) << "\n";
    if (!in.Text().empty()) out_ << frame << " text " << in.Text() << "\n";
    last_frame_ = frame;
  }

  void OnShutdown() override {
    if (!out_.is_open()) return;
    if (!header_written_) out_ << "# brannoc recording\nseed " << Random::Seed() << "\n";
    out_ << last_frame_ + 1 << " quit\n";
    out_.close();
  }

 private:
  std::ofstream out_;
  uint64_t last_frame_ = 0;
  bool header_written_ = false;
};

}  // namespace

BRANNOC_REGISTER_SYSTEM(InputRecorderSystem, 0);

}  // namespace engine
