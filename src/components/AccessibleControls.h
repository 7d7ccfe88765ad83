#pragma once
// What assistive tools (screen readers) learn of the skin controls: a TImgBtn is a button that
// can be pressed, a TALProgressBar a progress bar with its value. Their names are the accessible
// names the window gives them.

namespace components {

// Makes the controls known to the toolkit's accessibility; the first call does it, later calls
// do nothing.
void InstallAccessibleControls();

}  // namespace components
