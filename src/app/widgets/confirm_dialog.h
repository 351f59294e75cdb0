#pragma once

#include <QString>
#include <functional>

class ModalLayer;
class QWidget;

namespace SettingsParts {
// A confirmation dialog over the window of `context`: "Cancel" answers false, the
// filled `action` ("Remove", "Revoke", "Rebuild") true; closing it any other way is a
// cancel. `done` runs only while `context` lives.
ModalLayer* confirm(QWidget* context, const QString& title, const QString& text, const QString& action,
                    std::function<void(bool)> done);
}  // namespace SettingsParts
