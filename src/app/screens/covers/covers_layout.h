#pragma once

// The measures of the covers (the notes' graph and map), in logical pixels, one group
// per control.
namespace CoversLayout {

// Graph message card: its widest, its padding, the icon and the gap under it.
inline constexpr int kCardMaxWidth = 300;
inline constexpr int kCardPadding = 20;
inline constexpr int kCardIcon = 40;
inline constexpr int kCardGap = 10;

// Map control cards: the room for the shadow around each.
inline constexpr int kShadowRoom = 6;

// Map empty card: its widest, without the shadow's room and padding.
inline constexpr int kEmptyCardMaxWidth = 280;

// Basemap layer control: the open panel's width.
inline constexpr int kPanelWidth = 168;

// Map controls: their distance from the right and bottom edges, and the gap between them.
inline constexpr int kControlsRight = 10;
inline constexpr int kControlsBottom = 36;
inline constexpr int kControlsGap = 8;

}  // namespace CoversLayout
