#pragma once

#include <QString>
#include <array>

// Target of the note list's quick reschedule. The order is the stored position.
enum class RescheduleTarget { today, tomorrow, in3Days, inWeek, inMonth };

inline constexpr std::array<RescheduleTarget, 5> kRescheduleTargets = {
    RescheduleTarget::today, RescheduleTarget::tomorrow, RescheduleTarget::in3Days,
    RescheduleTarget::inWeek, RescheduleTarget::inMonth};
