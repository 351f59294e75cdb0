#pragma once

// The measures of the settings, in logical pixels, one group per control.
namespace SettingsLayout {

// Forms: the least height of a field or button in a section's form.
inline constexpr int kControlHeight = 36;
// The height of the buttons that stand beside the site's tall fields (claim, add, save,
// download).
inline constexpr int kTallButtonHeight = 48;

// Wide layout: the sections' list at the left, and the widest the section column grows.
inline constexpr int kSidebarWidth = 236;
inline constexpr int kContentMaxWidth = 620;

}  // namespace SettingsLayout
