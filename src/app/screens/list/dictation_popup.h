#pragma once

#include <functional>
#include <optional>

#include "app/models/note.h"

class CorvelClient;
class ModalLayer;
class QWidget;

// The modal dictation dialog (DictationDialog on a layer): it records, sends the recording
// and closes with the note the server made of it, or with none when cancelled. A click outside does not close it.
ModalLayer* showDictationPopup(QWidget* context, CorvelClient* client, std::function<void(std::optional<Note>)> done);
