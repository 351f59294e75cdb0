#pragma once

#include <QString>
#include <functional>
#include <optional>

class ModalLayer;
class QWidget;

// Asks for a link's address, over `context` (the editor): the field holds "https://" with the caret after it, so what
// is typed continues the address. Enter and "OK" answer the field's text trimmed;
// "Cancel", Escape and a click outside answer none. `done` runs once, unless `context`
// has gone.
ModalLayer* askLinkAddress(QWidget* context, std::function<void(std::optional<QString>)> done);
