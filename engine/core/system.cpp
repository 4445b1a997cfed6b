/*
 * Collects system factories during static initialisation and hands out sorted copies of the list.
 */
#include "engine/core/system.h"

#include <algorithm>

namespace engine {

namespace {
// Built on first use, because registrations run as static initialisers whose order across source
// files is not fixed.
std::vector<SystemFactory>& Factories() {
  static std::vector<SystemFactory> f;
  return f;
}
}  // namespace

bool SystemRegistry::Add(std::string name, int order, std::function<std::unique_ptr<System>()> make) {
  Factories().push_back({std::move(name), order, std::move(make)});
  return true;
}

std::vector<SystemFactory> SystemRegistry::All() {
  auto all = Factories();
  std::stable_sort(all.begin(), all.end(), [](const SystemFactory& a, const SystemFactory& b) {
    return a.Order != b.Order ? a.Order < b.Order : a.Name < b.Name;
  });
  return all;
}

}  // namespace engine
