#pragma once

#include <functional>

#include "platform/platform_export.h"

class AudioPlayer;
class AudioRecorder;
class QObject;
class Geolocation;
class LocalNotifications;
class Pickers;
class ShareSheet;
class UrlLauncher;

// The process's platform facilities. Those without widgets are made on first use; the
// share sheet and the pickers need widgets, so the user interface installs them at start
// (none until then). Tests install fakes. Installed objects are not owned; the share
// sheet's installer keeps it alive until it installs another or none.
class CORVEL_PLATFORM_EXPORT StandIns {
 public:
  StandIns() = delete;

  static LocalNotifications& notifications();
  static Geolocation& geolocation();
  static AudioPlayer& audioPlayer();
  static UrlLauncher& urlLauncher();
  static ShareSheet* shareSheet();
  static Pickers* pickers();
  // A new recorder for one recording, owned by `parent`.
  static AudioRecorder* makeAudioRecorder(QObject* parent);

  // nullptr restores the default.
  static void setNotifications(LocalNotifications* service);
  static void setGeolocation(Geolocation* service);
  static void setAudioPlayer(AudioPlayer* service);
  static void setUrlLauncher(UrlLauncher* service);
  static void setShareSheet(ShareSheet* service);
  static void setPickers(Pickers* service);
  using AudioRecorderFactory = std::function<AudioRecorder*(QObject* parent)>;
  static void setAudioRecorderFactory(AudioRecorderFactory factory);
};
