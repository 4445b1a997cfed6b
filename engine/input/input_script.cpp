// Scripted input (--script FILE): one event per line, for demos, bots and reproducible runs.
//
//   # frame  event
//   60  tap 270 480          a tap at pixel (270, 480): down on frame 60, up on frame 61
//   90  tap 50% 50%          positions may be fractions of the screen
//   120 down 1 100 200       finger 1 down; then "move ID X Y" and "up ID X Y"
//   150 key ESCAPE           a key press (down this frame, up the next)
//   200 text Hello           typed text (the rest of the line)
//   300 quit
//   seed 42                  (no frame) the random source starts from this seed, as in the run
//                            that --record wrote the script from
// Positions are pixels from the bottom-left corner.
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/system.h"
#include "engine/input/input.h"
#include "engine/time/time.h"

namespace engine {

namespace {

struct ScriptEvent {
  enum Kind { DOWN, MOVE, UP, KEY_DOWN, KEY_UP, TEXT, QUIT } Kind;
  int Id = 0;
  Vector2 Pos;
  KeyCode Key = KeyCode::NONE;
  std::string Text;
};

bool ParseCoord(const std::string& s, float full, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str()) return false;
  if (*end == '%' && end[1] == 0) {
    out = v / 100.0f * full;
    return true;
  }
  if (*end) return false;
  out = v;
  return true;
}

class InputScriptSystem : public System {
 public:
  void OnStart() override {
    const std::string& path = Host::Current().Config().Script;
    if (path.empty()) return;
    std::ifstream in(path);
    if (!in) {
      Log::Error("Input script " + path + " cannot be read");
      Host::Current().RequestQuit(2);
      return;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (auto hash = line.find('#'); hash != std::string::npos && line.find(" text ") == std::string::npos) line.resize(hash);
      std::istringstream ls(line);
      long long frame = 0;
      std::string verb;
      auto bad = [&] {
        Log::Error("Input script " + path + " line " + std::to_string(number) + ": cannot read '" + line + "'");
        Host::Current().RequestQuit(2);
      };
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank or comment
      if (std::string word; (std::istringstream(line) >> word) && word == "seed") {
        // Before the scene loads (systems start first), so every draw of the run follows it.
        std::istringstream seed_line(line);
        std::string extra;
        unsigned long long seed = 0;
        if (!(seed_line >> word >> seed) || (seed_line >> extra)) return bad();
        Random::InitState(uint64_t(seed));
        continue;
      }
      // Frames count from 1 (the first frame run): a line that names no such frame is an error,
      // not a line silently never played.
      if (!(ls >> frame) || frame < 1) return bad();
      ls >> verb;
      // Nothing may follow an event's values (a text event takes the rest of its line).
      auto rest_is_empty = [&] {
        std::string extra;
        return !(ls >> extra);
      };
      ScriptEvent e{};
      std::string xs, ys;
      if (verb == "tap") {
        if (!(ls >> xs >> ys) || !ParseCoord(xs, float(Screen::Width()), e.Pos.x) || !ParseCoord(ys, float(Screen::Height()), e.Pos.y) || !rest_is_empty()) return bad();
        e.Kind = ScriptEvent::DOWN;
        events_[uint64_t(frame)].push_back(e);
        e.Kind = ScriptEvent::UP;
        events_[uint64_t(frame) + 1].push_back(e);
      } else if (verb == "down" || verb == "move" || verb == "up") {
        if (!(ls >> e.Id >> xs >> ys) || !ParseCoord(xs, float(Screen::Width()), e.Pos.x) || !ParseCoord(ys, float(Screen::Height()), e.Pos.y) || !rest_is_empty()) return bad();
        e.Kind = verb == "down" ? ScriptEvent::DOWN : verb == "move" ? ScriptEvent::MOVE : ScriptEvent::UP;
        events_[uint64_t(frame)].push_back(e);
      } else if (verb == "key") {
        std::string name;
        ls >> name;
        e.Key = KeyCodeFromName(name);
        if (e.Key == KeyCode::NONE || !rest_is_empty()) return bad();
        e.Kind = ScriptEvent::KEY_DOWN;
        events_[uint64_t(frame)].push_back(e);
        e.Kind = ScriptEvent::KEY_UP;
        events_[uint64_t(frame) + 1].push_back(e);
      } else if (verb == "text") {
        std::getline(ls >> std::ws, e.Text);
        e.Kind = ScriptEvent::TEXT;
        events_[uint64_t(frame)].push_back(e);
      } else if (verb == "quit") {
        if (!rest_is_empty()) return bad();
        e.Kind = ScriptEvent::QUIT;
        events_[uint64_t(frame)].push_back(e);
      } else {
        return bad();
      }
    }
  }

  void OnPlatformEvents() override {
    if (events_.empty()) return;
    uint64_t frame = Time::Current().FrameCount + 1;  // the frame about to run
    auto it = events_.find(frame);
    if (it == events_.end()) return;
    InputState& in = Input::State();
    for (const ScriptEvent& e : it->second) {
      switch (e.Kind) {
        case ScriptEvent::DOWN: in.PointerDown(e.Id, e.Pos); break;
        case ScriptEvent::MOVE: in.PointerMove(e.Id, e.Pos); break;
        case ScriptEvent::UP: in.PointerUp(e.Id, e.Pos); break;
        case ScriptEvent::KEY_DOWN: in.KeyDown(e.Key); break;
        case ScriptEvent::KEY_UP: in.KeyUp(e.Key); break;
        case ScriptEvent::TEXT: in.TextInput(e.Text); break;
        case ScriptEvent::QUIT: Host::Current().RequestQuit(0); break;
      }
    }
    events_.erase(it);
  }

 private:
  std::map<uint64_t, std::vector<ScriptEvent>> events_;
};

}  // namespace

BRANNOC_REGISTER_SYSTEM(InputScriptSystem, 0);

}  // namespace engine
