#pragma once

// The measures of the onboarding's pages, in logical pixels, one group per control.
namespace OnboardingLayout {

// Welcome page: the column's widest and the room around it.
inline constexpr int kWelcomeMaxWidth = 440;
inline constexpr int kWelcomeInsetX = 28;
inline constexpr int kWelcomeInsetY = 32;

// Welcome option card: its inset, the icon, the chevron, and the widths it asks for.
inline constexpr int kOptionMargin = 16;
inline constexpr int kOptionIcon = 26;
inline constexpr int kOptionChevron = 18;
inline constexpr int kOptionPreferredWidth = 400;
inline constexpr int kOptionMinimumWidth = 240;

// Shared controls: the narrowest filled button, a field's height, the command box's copy icon.
inline constexpr int kButtonMinWidth = 96;
inline constexpr int kFieldMinHeight = 40;
inline constexpr int kCopyIcon = 18;

// Pairing: the QR code's side and the white margin around it; a numbered step's number column.
inline constexpr int kQrSide = 260;
inline constexpr int kQrMargin = 16;
inline constexpr int kStepNumberWidth = 30;

// Sign-up: the availability mark and the verification box's height.
inline constexpr int kStatusIcon = 20;
inline constexpr int kVerificationMinHeight = 52;

}  // namespace OnboardingLayout
