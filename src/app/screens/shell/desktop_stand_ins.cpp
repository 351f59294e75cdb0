/*
 * Registers the widget-based facilities for one window: a share sheet tied to the window's
 * lifetime, the file pickers, and the tag question.
 */
#include "app/screens/shell/desktop_stand_ins.h"

#include <QPointer>
#include <QWidget>

#include "app/screens/shell/dialog_share_sheet.h"
#include "app/screens/shell/file_dialog_pickers.h"
#include "app/screens/shell/import_tag_dialog.h"
#include "app/services/portation.h"
#include "platform/stand_ins.h"

namespace {
// Keeps the share sheet (not a QObject) as long as its window.
class ShareSheetHolder : public QObject {
 public:
  explicit ShareSheetHolder(QWidget* window) : QObject(window), sheet(window) { StandIns::setShareSheet(&sheet); }
  ~ShareSheetHolder() override {
    // Clears the registration only while it still points here, so a sheet registered later stays.
    if (StandIns::shareSheet() == &sheet) StandIns::setShareSheet(nullptr);
  }
  DialogShareSheet sheet;
};
}  // namespace

void installDesktopStandIns(QWidget* window) {
  new ShareSheetHolder(window);
  StandIns::setPickers(new FileDialogPickers(window, window));
  // The asker may outlive the window; this pointer then turns null.
  QPointer<QWidget> parent(window);
  Portation::setTagAsker([parent](ActionScreen*) { return ImportTagDialog::ask(parent); });
}
