#pragma once

#include <QString>
#include <functional>

#include "app/models/server_link_prompt.h"

class ModalLayer;
class QWidget;

// Asks to confirm a pairing or claim link. Enter confirms (unless Cancel holds the focus),
// Escape, a click outside and Cancel refuse. `done` runs once, unless `context` has gone.
ModalLayer* confirmServerLink(QWidget* context, const ServerLinkPrompt& prompt, std::function<void(bool)> done);
