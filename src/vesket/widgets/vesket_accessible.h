#pragma once
// What screen readers see of Vesket's widgets. InstallVesketAccessibility()
// (every VesketHost calls it; once is enough) registers a factory with
// QAccessible that gives
//
// - a VesketHost, and so a VesketWidget, the role StaticText. Its name is its
//   accessible name when one is set, otherwise its plain text (entities
//   decoded), which QAccessibleTextInterface offers as well, with the
//   host's selection (read, and set where textInteractionFlags select text),
//   each character's rectangle on the screen (TTextMap), the character at a
//   point, and line boundaries as the label wraps its lines (characters,
//   words and sentences as Qt finds them in the text). Each anchor is a
//   child of role Link: its text is its name, its href its description, its
//   rectangle on the screen the smallest one holding all its segments. An
//   anchor is focusable while the label takes the focus, focused while the
//   keyboard focus is on it, and has the actions Press (activates it as
//   Return does) and SetFocus (gives it the keyboard focus).
// - any other TQtHost (a TLabel, for instance) the role StaticText with the
//   control's caption as its name.

namespace vesket {

void InstallVesketAccessibility();

} // namespace vesket
