#pragma once

namespace Quenmark::DLC {

class DlcUIView;

// Builds the download screens in code under the view's scene object and sets them on the view: a canvas
// with the input blocker, the progress card (percentage, connection error), the debug panel (task name,
// task and overall bars) and the restart button, all hidden. Call before the objects are awoken.
void BuildDlcScreens(DlcUIView& view);

}  // namespace Quenmark::DLC
