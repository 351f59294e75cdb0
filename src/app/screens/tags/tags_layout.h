#pragma once

// The measures of the tags' screen, in logical pixels.
namespace TagsLayout {

// Tag editor card: its widest, its insets, and the gap between the tag chips.
inline constexpr int kEditorMaxWidth = 300;
inline constexpr int kEditorInsetX = 16;
inline constexpr int kEditorInsetY = 14;
inline constexpr int kEditorChipGap = 6;

}  // namespace TagsLayout
