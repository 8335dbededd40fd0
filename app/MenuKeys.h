#pragma once

class wxFrame;
class wxKeyEvent;

// The menu bar's accelerators, taken before any input method sees the key.
// Under some input methods (GTK's XIM module in a Japanese locale) a key such
// as Ctrl+1 pressed in a text box is typed into it as "1" and never reaches
// the menu; the frame's key hook finds the enabled menu item whose
// accelerator the key is and sends its command (a radio or check item is
// checked as a click would).
//
// True when the key was a menu item's and its command has been sent.
bool SendMenuAccelerator(wxFrame& frame, const wxKeyEvent& key);
