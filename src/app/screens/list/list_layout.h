#pragma once

// The measures of the note list's screen, in logical pixels and milliseconds.
namespace ListLayout {

// Note list pane: the list fading and sliding in when it changes, the buttons in its corner.
inline constexpr int kPaneTransitionMs = 200;
inline constexpr double kPaneSlideShare = 0.04;  // of the pane's width, the distance slid in
inline constexpr int kFabInset = 18;

}  // namespace ListLayout
