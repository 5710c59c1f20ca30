#pragma once

namespace engine {

// Makes Animator known to templates and lets Resources load ".controller.json" files. Safe to call again.
void registerAnimComponents();

}  // namespace engine
