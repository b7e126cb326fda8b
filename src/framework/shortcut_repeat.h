#pragma once
// Global shortcuts fire on key presses at the root window. A combination held down past the keyboard's
// repeat delay repeats its key press there many times a second, and each repeat would fire the
// shortcut again (a panel toggled open and shut while the keys are held). Once installed, every press
// of a key already held down at the root window is dropped before the shortcut sees it, so a hold
// fires once; the key's release makes the next press count again.

namespace vantle::framework {

void drop_repeated_shortcut_presses();

}  // namespace vantle::framework
