/*
 * Answers with the installed hooks, or with do-nothing defaults while none are installed.
 */
#include "game/cake/LevelHooks.h"

namespace {
LevelHooks defaultHooks;
LevelHooks* installedHooks = nullptr;
}  // namespace

void LevelHooks::install(LevelHooks* hooks) { installedHooks = hooks; }

LevelHooks& LevelHooks::get() { return installedHooks ? *installedHooks : defaultHooks; }
