/*
 * Treats any ModalWindow that the world's search finds as open.
 */
#include "engine/ui/ModalWindow.h"

#include "engine/core/World.h"

namespace engine {

bool ModalWindow::anyOpen(const World& world) { return world.findObjectOfType<ModalWindow>() != nullptr; }

}  // namespace engine
