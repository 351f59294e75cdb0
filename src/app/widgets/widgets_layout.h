#pragma once

// The measures of the shared controls, in logical pixels and milliseconds, one group per
// control.
namespace WidgetsLayout {

// Actions popup: a row's padding, icon, gaps and trailing mark; the title over the rows.
inline constexpr int kPopupPadH = 12;
inline constexpr int kPopupPadV = 8;
inline constexpr int kPopupIcon = 16;
inline constexpr int kPopupTrailing = 15;
inline constexpr int kPopupGap = 10;
inline constexpr int kPopupTitleTop = 9;
inline constexpr int kPopupTitleBottom = 7;
inline constexpr int kPopupTitleSide = 14;
inline constexpr int kPopupMinWidth = 168;
inline constexpr int kPopupMaxWidth = 280;

// Root navigator: routes other than the first keep this much room at their top, clear
// of the window buttons that stand in the title-bar area.
inline constexpr int kRouteTopInset = 28;

// Server link dialog: the widest the server's address is shown.
inline constexpr int kServerAddressWidth = 360;

// Tag editor card: its widest, its insets, and the gap between the tag chips.
inline constexpr int kTagEditorMaxWidth = 300;
inline constexpr int kTagEditorInsetX = 16;
inline constexpr int kTagEditorInsetY = 14;
inline constexpr int kTagEditorChipGap = 6;

// Glass card: its corner and the blur of what lies behind it.
inline constexpr double kGlassRadius = 12;
inline constexpr double kGlassBlurSigma = 22;

// Modal layer: how long a card takes to come up.
inline constexpr int kModalAnimationMs = 70;

// Animated column: how long opening or closing takes.
inline constexpr int kColumnAnimationMs = 240;

// Notice area: the widest notice and its distance from the window's bottom.
inline constexpr int kNoticeMaxWidth = 520;
inline constexpr int kNoticeBottomMargin = 24;

// Tag pill button: icon, corner, and room for its shadow around the pill.
inline constexpr int kTagPillIcon = 17;
inline constexpr double kTagPillRadius = 18;
inline constexpr int kTagPillShadowMargin = 8;

// Note rows: the card inside the row, the title line, the preview, the thumbnail stack.
inline constexpr int kRowPadH = 14;
inline constexpr int kRowPadV = 10;
inline constexpr int kRowCardInsetH = 6;
inline constexpr int kRowCardInsetV = 2;
inline constexpr int kRowMarkSize = 13;
inline constexpr int kRowMarkGap = 4;
inline constexpr int kRowDateGap = 10;
inline constexpr int kRowTitleToPreview = 3;
inline constexpr int kRowPreviewToPill = 5;
inline constexpr double kRowPreviewLineHeight = 1.3;  // times the preview's font size
inline constexpr int kRowPreviewLines = 2;
inline constexpr int kRowThumbSide = 54;
inline constexpr int kRowThumbStep = 9;    // offset of each thumbnail behind the one in front
inline constexpr int kRowThumbShrink = 6;  // and how much smaller it is
inline constexpr int kRowThumbGap = 12;
inline constexpr int kRowMaxThumbs = 3;
inline constexpr int kRowChipShadow = 8;  // room for the drag chip's shadow around it
inline constexpr int kRowSwipeMs = 180;   // a swiped row sliding out or back

// Note list frame: where the empty list's line stands.
inline constexpr int kListEmptyLineTop = 120;

// Task status pill: padding and the two icons.
inline constexpr int kTaskPillPadH = 7;
inline constexpr int kTaskPillPadV = 2;
inline constexpr int kTaskPillStatusIcon = 12;
inline constexpr int kTaskPillDueIcon = 11;

// Tag chip: padding and font size.
inline constexpr double kTagChipPadH = 7;
inline constexpr double kTagChipPadV = 1.5;
inline constexpr double kTagChipFontPx = 10.5;

// Tag tree rows: the highlight, the content inside it, icons and indents.
inline constexpr int kTagRowSide = 8;     // inset of the row's highlight from the list's edges
inline constexpr int kTagRowPadding = 8;  // inset of the content inside the highlight
inline constexpr int kTagRowIcon = 17;
inline constexpr int kTagRowFilterIndent = 14;
inline constexpr int kTagRowDepthIndent = 14;
inline constexpr int kTagRowArrowSlot = 16;

// Wordmark: between the mark and the name.
inline constexpr double kWordmarkGap = 7;

}  // namespace WidgetsLayout
