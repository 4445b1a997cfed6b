/*
 * Keeps the one global pointer to the live Host: construction sets it, destruction clears it, and
 * Current() asserts it is set before dereferencing it.
 */
#include "engine/core/host.h"

#include <cassert>

namespace engine {

namespace {
Host* g_host = nullptr;
}  // namespace

Host::Host(AppConfig config) : config_(std::move(config)) {
  assert(!g_host && "only one host at a time");
  g_host = this;
}

Host::~Host() { g_host = nullptr; }

Host& Host::Current() {
  assert(g_host && "no engine runtime: create an App or a HeadlessRunner first");
  return *g_host;
}

bool Host::Exists() { return g_host != nullptr; }

}  // namespace engine
