#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/models/shared_note.h"

// What a listed note's card shows of its body, read and made on a reader's thread together
// with the note: the card's first paint then reads no body on the GUI thread. It belongs to
// that very note (a note read again is another one) and its preview to that query.
struct PrefetchedCard {
  SharedNote note;
  std::optional<QString> body;
  QString query;
  QString preview;
};

using PrefetchedCards = QList<PrefetchedCard>;
