/*
 * Holds the process-wide services in file-level variables. For four of them a getter returns the
 * installed object, or else a default that is made on first use and kept. The share sheet and the
 * pickers have no default and may be null, and audio recorders are made anew on each call.
 */
#include "platform/stand_ins.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/dbus_notifications.h"
#include "platform/desktop_url_launcher.h"
#include "platform/media_audio_player.h"
#include "platform/media_audio_recorder.h"
#include "platform/pickers.h"
#include "platform/qt_geolocation.h"
#include "platform/share_sheet.h"

namespace {
template <typename Interface>
struct Slot {
  // Not owned. The pointer turns null when the object is destroyed, so a service that goes away
  // gives way to the default without a setter call.
  QPointer<Interface> installed;
  // Kept apart from `installed`, so installing another service and then nullptr brings back the
  // same default object, if one was made.
  QPointer<Interface> made;
};

// The installed service, else the default made once and owned by the application.
template <typename Interface, typename Default>
Interface& pick(Slot<Interface>& slot) {
  if (slot.installed) return *slot.installed;
  // The application object becomes the parent, so it should exist before the first use. Should the
  // default be destroyed, the next call makes a new one.
  if (!slot.made) slot.made = new Default(QCoreApplication::instance());
  return *slot.made;
}

Slot<LocalNotifications> notificationsSlot;
Slot<Geolocation> geolocationSlot;
Slot<AudioPlayer> audioPlayerSlot;
Slot<UrlLauncher> urlLauncherSlot;
ShareSheet* shareSheetSlot = nullptr;  // not a QObject: its installer keeps it alive
// Reads as null once the installed object is destroyed.
QPointer<Pickers> pickersSlot;
StandIns::AudioRecorderFactory audioRecorderFactory;
}  // namespace

LocalNotifications& StandIns::notifications() { return pick<LocalNotifications, DbusNotifications>(notificationsSlot); }
Geolocation& StandIns::geolocation() { return pick<Geolocation, QtGeolocation>(geolocationSlot); }
AudioPlayer& StandIns::audioPlayer() { return pick<AudioPlayer, MediaAudioPlayer>(audioPlayerSlot); }
UrlLauncher& StandIns::urlLauncher() { return pick<UrlLauncher, DesktopUrlLauncher>(urlLauncherSlot); }
ShareSheet* StandIns::shareSheet() { return shareSheetSlot; }
Pickers* StandIns::pickers() { return pickersSlot; }
AudioRecorder* StandIns::makeAudioRecorder(QObject* parent) {
  // An empty factory means the real recorder. In both cases `parent` is passed on.
  return audioRecorderFactory ? audioRecorderFactory(parent) : new MediaAudioRecorder(parent);
}

void StandIns::setNotifications(LocalNotifications* service) { notificationsSlot.installed = service; }
void StandIns::setGeolocation(Geolocation* service) { geolocationSlot.installed = service; }
void StandIns::setAudioPlayer(AudioPlayer* service) { audioPlayerSlot.installed = service; }
void StandIns::setUrlLauncher(UrlLauncher* service) { urlLauncherSlot.installed = service; }
void StandIns::setShareSheet(ShareSheet* service) { shareSheetSlot = service; }
void StandIns::setPickers(Pickers* service) { pickersSlot = service; }
void StandIns::setAudioRecorderFactory(AudioRecorderFactory factory) { audioRecorderFactory = std::move(factory); }
