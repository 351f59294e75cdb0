/*
 * Registers the dialog-based share sheet, file pickers and tag question for a desktop window,
 * which owns neither the question nor its callback.
 */
#include "app/widgets/desktop_stand_ins.h"

#include <QPointer>
#include <QWidget>

#include "app/services/portation.h"
#include "app/widgets/dialog_share_sheet.h"
#include "app/widgets/file_dialog_pickers.h"
#include "app/widgets/import_tag_dialog.h"
#include "platform/stand_ins.h"

void installDesktopStandIns(QWidget* window) {
  StandIns::setShareSheet(new DialogShareSheet(window, window));
  StandIns::setPickers(new FileDialogPickers(window, window));
  // The stored callback may outlive the window; the pointer then reads as null.
  QPointer<QWidget> parent(window);
  Portation::setTagAsker([parent](ActionScreen*) { return ImportTagDialog::ask(parent); });
}
