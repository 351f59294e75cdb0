#pragma once

#include <QPointer>
#include <QWebEngineUrlSchemeHandler>

#include "app/services/editor_media_scheme.h"

// The engine's handler of "corvelmedia://" requests: each goes to the app's scheme, whose
// answer (now or later) is the reply.
class MediaSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  MediaSchemeHandler(EditorMediaScheme* scheme, QObject* parent);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QPointer<EditorMediaScheme> _scheme;
};
