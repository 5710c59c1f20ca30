#pragma once

namespace Quenmark::DLC {

class DlcManager;

// The downloadable levels as the game runs them: every archive is checked against the CRC list before it
// is stored (a captive portal's page, a cut or damaged body never counts as a level), and the shared
// archive comes first, since most levels take their target textures from it.
void ConfigureForGame(DlcManager& manager);

}  // namespace Quenmark::DLC
