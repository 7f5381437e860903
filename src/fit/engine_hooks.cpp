// engine_hooks.cpp - the hooks installed for the engine's fits.
#include "fit/engine_hooks.h"

#include <utility>

namespace {

EngineHooks installedHooks;

}  // namespace

void set_engine_hooks(EngineHooks hooks) { installedHooks = std::move(hooks); }

const EngineHooks& engine_hooks() { return installedHooks; }
