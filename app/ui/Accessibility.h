// Names for assistive technology on every control of a window.
#pragma once

class QWidget;

// Gives each control below root that has no accessible name yet the name a person sees for it:
// a button's text or tip, a field's label (its buddy) or placeholder, without the mnemonic "&".
// Controls with no such text are named by their window before this runs.
void NameControls(QWidget* root);
