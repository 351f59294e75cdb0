#pragma once

// The measures of the editor's screen, in logical pixels, one group per section.
namespace EditorLayout {

// Editor pane: the bar over the page, and the sticky title bar that stands in for it.
inline constexpr int kBarHeight = 44;

// Note info card: its widest, and the rows inside it (label left, value right).
inline constexpr int kInfoCardMaxWidth = 300;
inline constexpr int kInfoRowInsetX = 16;
inline constexpr int kInfoRowInsetY = 10;
inline constexpr int kInfoRowGap = 16;  // between the label and the value

}  // namespace EditorLayout
