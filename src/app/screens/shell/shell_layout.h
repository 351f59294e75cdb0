#pragma once

// The measures of the window's shell, in logical pixels and milliseconds, one group per
// section.
namespace ShellLayout {

// The app theme: how long the fade to a new appearance takes.
inline constexpr int kThemeChangeMs = 200;

// Title bar: its height at text scale 1, and the margin at either end of its row (the
// desktop's frame holds the window buttons).
inline constexpr int kTitleBarHeight = 38;
inline constexpr int kTitleBarMargin = 14;

// Wide shell: where it goes to several columns and back (apart, so a width in between
// keeps what it has), the columns, the drawer, the edge strip and the page slide.
inline constexpr int kMultiColumnAt = 900;
inline constexpr int kSingleColumnBelow = 860;
inline constexpr int kTagColumnWidth = 260;
inline constexpr int kListColumnWidth = 340;
inline constexpr int kDrawerWidth = 300;
inline constexpr int kEdgeStripWidth = 28;
inline constexpr int kPageSlideMs = 280;

// Drawer: how long it takes to settle, and the strip along the edge that drags it open.
inline constexpr int kDrawerSettleMs = 246;
inline constexpr int kDrawerEdgeWidth = 20;

}  // namespace ShellLayout
