#pragma once
// What screen readers see of a VesketText, as of a VesketWidget
// (vesket/widgets/vesket_accessible.h): the role StaticText, named by the
// item's plain text (which QAccessibleTextInterface offers too) unless QML set
// Accessible.name; each link a child of role Link, its text as name, its href
// as description, its rectangle on the screen the smallest one holding its
// segments, with the actions Press (activates it as Return does) and SetFocus.
// The item joins the accessibility tree of its window as items with an
// Accessible attached object do.

#include <QString>

namespace vesket {

class VesketText;

// Registers the interface with QAccessible (once is enough; every item calls it).
void InstallVesketTextAccessibility();
// Makes the item part of its window's accessibility tree.
void MakeAccessible(VesketText &item);
// The item's plain text changed from oldText: NameChanged, TextUpdated and
// ObjectReorder for assistive technology.
void VesketTextChanged(VesketText &item, const QString &oldText);
// The keyboard focus moved to another link of the item: Focus for that link.
void VesketTextFocusedLink(VesketText &item);

} // namespace vesket
