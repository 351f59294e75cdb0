#pragma once

#include <functional>

class QObject;

// The one way a control follows the app's appearance: runs `apply` now and again after
// every change of the appearance, while `owner` lives. For what a control bakes in from
// the current colours and fonts: a style sheet, an icon, a cached measure.
void followTheme(QObject* owner, std::function<void()> apply);
