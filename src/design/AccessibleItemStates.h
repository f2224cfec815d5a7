#pragma once

namespace lumerant {

// Makes what assistive technology reads of a Qt Quick item's state follow whether the item can be
// used: a disabled item (its own `enabled` false, or an ancestor's) reads as neither enabled,
// sensitive nor focusable, and a change of `enabled` is announced as a state change. Qt Quick 6.4
// reports every item as enabled, so a greyed-out button would be read as one that can be pressed.
// What is hidden is not read among an item's children, a menu bar's entries read as menu items,
// not as the bar itself, and a control given a role through AccessibleControl reads as that.
// Call once before the first window is made; later calls do nothing.
void installAccessibleItemStates();

} // namespace lumerant
