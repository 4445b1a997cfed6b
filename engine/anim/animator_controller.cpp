/*
 * Builds an AnimatorController from JSON text in one pass: parameters, then states, then the
 * default state and the transitions. The order matters, because transitions name states and
 * parameters, and each name is turned into an index into the lists already filled. The checks run
 * before anything is handed out: the first failure returns a message that starts with the
 * document's name, and the half-built controller is dropped. LoadFile wraps this for a file on
 * disk, taking the name from the path.
 */
#include "engine/anim/animator_controller.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/anim/clip_reader.h"
#include "engine/core/file_util.h"

namespace engine {

// Returns the first match of a linear search. Parse also calls it before adding a state to refuse
// a repeated name, so at most one state can match.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].Name == name) return int(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].Name == name) return int(i);
  return -1;
}

Result<std::shared_ptr<AnimatorController>> AnimatorController::Parse(std::string_view json_text, std::string name,
                                                                      AssetTable::Resolver local_assets) {
  using nlohmann::json;
  using R = Result<std::shared_ptr<AnimatorController>>;
  // A copy, because `name` is moved into the controller below while `fail` still needs the text
  // for later messages.
  const std::string doc = name;
  auto fail = [&](const std::string& what) { return R::Failure(doc + ": " + what); };
  // The `false` turns off exceptions: malformed text gives a discarded value, which the next line
  // tests.
  json j = json::parse(json_text, nullptr, false);
  if (j.is_discarded()) return fail("not a JSON document");
  if (!j.is_object()) return fail("a controller is a JSON object");
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<AnimatorController> c(new AnimatorController());
  c->name_ = std::move(name);

  // Writes `out` and reports whether the value is a finite number. The check comes after the
  // conversion to float, so 1e39, a valid double, becomes infinity and is refused.
  auto number = [](const json& v, float& out) {
    if (!v.is_number()) return false;
    out = v.get<float>();
    return std::isfinite(out);
  };

  if (j.contains("parameters")) {
    if (!j["parameters"].is_array()) return fail("\"parameters\" is a list");
    for (const json& pj : j["parameters"]) {
      // The lookups with [] on a const json need the key to exist, so each `contains` has to come
      // before the access it guards.
      if (!pj.is_object() || !pj.contains("name") || !pj["name"].is_string() || !pj.contains("type") || !pj["type"].is_string())
        return fail("a parameter needs \"name\" and \"type\"");
      AnimatorParameter p;
      p.Name = pj["name"].get<std::string>();
      const std::string type = pj["type"].get<std::string>();
      if (c->FindParameter(p.Name) >= 0) return fail("parameter \"" + p.Name + "\" is declared twice");
      // A missing "default" and an explicit null both end up as null here, and the parameter then
      // keeps the initial value from its struct.
      const json def = pj.contains("default") ? pj["default"] : json();
      if (type == "float") {
        p.Type = AnimatorParameterType::FLOAT;
        if (!def.is_null() && !number(def, p.DefaultFloat)) return fail("parameter \"" + p.Name + "\": the default is a number");
      } else if (type == "int") {
        p.Type = AnimatorParameterType::INT;
        if (!def.is_null() && !def.is_number_integer()) return fail("parameter \"" + p.Name + "\": the default is an integer");
        if (!def.is_null()) p.DefaultInt = def.get<int>();
      } else if (type == "bool") {
        p.Type = AnimatorParameterType::BOOL;
        if (!def.is_null() && !def.is_boolean()) return fail("parameter \"" + p.Name + "\": the default is true or false");
        if (!def.is_null()) p.DefaultBool = def.get<bool>();
      } else if (type == "trigger") {
        p.Type = AnimatorParameterType::TRIGGER;
      } else {
        return fail("parameter \"" + p.Name + "\": the type is int, float, bool or trigger, not \"" + type + "\"");
      }
      c->parameters_.push_back(std::move(p));
    }
  }

  // An empty list is refused too: the default state starts as index 0, which must point at a real
  // state.
  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) return fail("no \"states\"");
  for (const json& sj : j["states"]) {
    if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string()) return fail("a state needs a \"name\"");
    AnimatorState s;
    s.Name = sj["name"].get<std::string>();
    const std::string at = "state \"" + s.Name + "\"";
    if (c->FindState(s.Name) >= 0) return fail(at + " is declared twice");
    // `number` stores the speed before it is compared, so the order of the two tests matters. 0 is
    // accepted; without "speed" the state keeps 1.
    if (sj.contains("speed") && (!number(sj["speed"], s.Speed) || s.Speed < 0))
      return fail(at + ": the speed is a number from 0");
    // A null "clip" counts as none and leaves the state empty.
    if (sj.contains("clip") && !sj["clip"].is_null()) {
      const json& cj = sj["clip"];
      if (cj.is_string()) {
        const std::string clip_name = cj.get<std::string>();
        std::shared_ptr<void> found;
        // The caller's resolver goes first, so its clip wins over one of the same name in the
        // global table. Both lookups are type-erased; asking for typeid(AnimationClip) is what the
        // static cast below relies on.
        if (local_assets) found = local_assets(typeid(AnimationClip), clip_name);
        if (!found) found = AssetTable::FindErased(typeid(AnimationClip), clip_name);
        if (!found) return fail(at + ": clip \"" + clip_name + "\" not found");
        s.Clip = std::static_pointer_cast<AnimationClip>(found);
      } else if (cj.is_object()) {
        // An inline clip takes the state's name. The reader is given the document and state as
        // context, so its error is returned as it is instead of going through `fail`, which would
        // add the document's name again.
        auto clip = ClipReader::Read(cj, s.Name, doc + ": " + at);
        if (!clip.Ok()) return R::Failure(clip.Error());
        s.Clip = clip.Value();
      } else {
        return fail(at + ": \"clip\" is a clip's name or a clip");
      }
    }
    c->states_.push_back(std::move(s));
  }
  if (j.contains("default")) {
    if (!j["default"].is_string()) return fail("\"default\" is a state's name");
    c->default_state_ = c->FindState(j["default"].get<std::string>());
    if (c->default_state_ < 0) return fail("the default state \"" + j["default"].get<std::string>() + "\" is not a state");
  }

  // Kept apart so that transitions from any state end up first, each group in document order. For
  // example, Idle to Jump, any to Win, Jump to Idle is stored as any to Win, Idle to Jump, Jump to
  // Idle.
  std::vector<AnimatorTransition> from_any, from_states;
  if (j.contains("transitions")) {
    if (!j["transitions"].is_array()) return fail("\"transitions\" is a list");
    for (size_t ti = 0; ti < j["transitions"].size(); ++ti) {
      const json& tj = j["transitions"][ti];
      const std::string at = "transition " + std::to_string(ti);
      if (!tj.is_object() || !tj.contains("from") || !tj["from"].is_string() || !tj.contains("to") || !tj["to"].is_string())
        return fail(at + " needs \"from\" and \"to\"");
      AnimatorTransition t;
      const std::string from = tj["from"].get<std::string>(), to = tj["to"].get<std::string>();
      // -1 means both "any state" and "not found", so the next line tests the text as well. "any"
      // is special only as a source; as a "to" it is looked up like any other state name.
      t.From = from == "any" ? -1 : c->FindState(from);
      if (from != "any" && t.From < 0) return fail(at + ": no state \"" + from + "\"");
      t.To = c->FindState(to);
      if (t.To < 0) return fail(at + ": no state \"" + to + "\"");
      if (tj.contains("exit_time")) {
        t.HasExitTime = true;
        if (!number(tj["exit_time"], t.ExitTime) || t.ExitTime < 0) return fail(at + ": \"exit_time\" is a number from 0");
      }
      if (tj.contains("duration") && (!number(tj["duration"], t.Duration) || t.Duration < 0))
        return fail(at + ": \"duration\" is a number of seconds");
      if (tj.contains("offset") && (!number(tj["offset"], t.Offset) || t.Offset < 0))
        return fail(at + ": \"offset\" is a number from 0");
      if (tj.contains("can_transition_to_self")) {
        if (!tj["can_transition_to_self"].is_boolean()) return fail(at + ": \"can_transition_to_self\" is true or false");
        t.CanTransitionToSelf = tj["can_transition_to_self"].get<bool>();
      }
      if (tj.contains("conditions")) {
        if (!tj["conditions"].is_array()) return fail(at + ": \"conditions\" is a list");
        for (const json& cj : tj["conditions"]) {
          if (!cj.is_object() || !cj.contains("param") || !cj["param"].is_string()) return fail(at + ": a condition needs a \"param\"");
          const std::string pname = cj["param"].get<std::string>();
          AnimatorCondition cond;
          cond.Parameter = c->FindParameter(pname);
          if (cond.Parameter < 0) return fail(at + ": no parameter \"" + pname + "\"");
          const AnimatorParameter& p = c->parameters_[size_t(cond.Parameter)];
          // An "op" that isn't a string reads as empty here, so the next line must refuse it
          // before the switch takes it for an absent one.
          const std::string op = cj.contains("op") && cj["op"].is_string() ? cj["op"].get<std::string>() : "";
          if (cj.contains("op") && !cj["op"].is_string()) return fail(at + ": \"op\" is a text");
          switch (p.Type) {
            case AnimatorParameterType::TRIGGER:
              if (!op.empty() || cj.contains("value")) return fail(at + ": trigger \"" + pname + "\" takes no \"op\" or \"value\"");
              cond.Mode = ConditionMode::IF;
              break;
            case AnimatorParameterType::BOOL:
              if (!op.empty()) return fail(at + ": bool \"" + pname + "\" takes a \"value\", not an \"op\"");
              if (cj.contains("value") && !cj["value"].is_boolean()) return fail(at + ": bool \"" + pname + "\": the value is true or false");
              // An absent value means true: {"param": "Run"} and "value": true give IF, "value":
              // false gives IF_NOT.
              cond.Mode = !cj.contains("value") || cj["value"].get<bool>() ? ConditionMode::IF : ConditionMode::IF_NOT;
              break;
            case AnimatorParameterType::INT:
            case AnimatorParameterType::FLOAT: {
              const bool is_int = p.Type == AnimatorParameterType::INT;
              // "==" and "!=" are accepted for ints only; a float with either falls through to the
              // error.
              if (op == ">") cond.Mode = ConditionMode::GREATER;
              else if (op == "<") cond.Mode = ConditionMode::LESS;
              else if (is_int && op == "==") cond.Mode = ConditionMode::EQUALS;
              else if (is_int && op == "!=") cond.Mode = ConditionMode::NOT_EQUAL;
              else return fail(at + ": \"" + pname + "\" compares with " + (is_int ? "\"==\", \"!=\", " : "") + "\">\" or \"<\"");
              // For a float, `number` also stores the threshold while checking it. The int branch
              // only checks, and the line after stores the value.
              if (!cj.contains("value") || (is_int ? !cj["value"].is_number_integer() : !number(cj["value"], cond.Threshold)))
                return fail(at + ": \"" + pname + "\" needs a " + (is_int ? "whole number" : "number") + " \"value\"");
              if (is_int) cond.Threshold = float(cj["value"].get<int>());
              break;
            }
          }
          t.Conditions.push_back(cond);
        }
      }
      // With neither, the transition would have nothing to wait for.
      if (t.Conditions.empty() && !t.HasExitTime) return fail(at + " needs a condition or an exit time");
      (t.From < 0 ? from_any : from_states).push_back(std::move(t));
    }
  }
  c->transitions_ = std::move(from_any);
  c->transitions_.insert(c->transitions_.end(), from_states.begin(), from_states.end());
  return c;
}

Result<std::shared_ptr<AnimatorController>> AnimatorController::LoadFile(const std::string& path,
                                                                         AssetTable::Resolver local_assets) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return Result<std::shared_ptr<AnimatorController>>::Failure("Animator controller file " + path + " cannot be read");
  // The stem drops the folder and the last extension: "anim/Hero.json" gives "Hero".
  auto r = Parse(*text, std::filesystem::path(path).stem().string(), std::move(local_assets));
  // Parse's message already starts with the stem, so the result reads like: anim/Hero.json: Hero:
  // no "states".
  if (!r.Ok()) return Result<std::shared_ptr<AnimatorController>>::Failure(path + ": " + r.Error());
  return r;
}

}  // namespace engine
