#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The server's search-index state of one note, as the "Note info" card reads it. Values of
// an unexpected type read as absent.
struct NoteIndexSummary {
  QString embeddingState = QStringLiteral("disabled");
  qint64 chunks = 0;
  int attachments = 0;
  int extracted = 0;  // status "done"
  int failed = 0;     // status "error"

  static NoteIndexSummary fromJson(const nlohmann::ordered_json& status);

  // The "Semantic index" row: "up to date · 12 chunks", "indexing…", "off", or "queued…".
  QString semanticIndexText(bool queued) const;
  // The "File text (OCR)" row: "1 of 3 extracted · 1 failed", or "queued…".
  QString fileTextText(bool queued) const;
};
