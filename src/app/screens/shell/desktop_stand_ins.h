#pragma once

class QWidget;

// Installs the platform facilities that need widgets, over `window`: the share sheet, the
// file and folder choosers and the import tag dialog. Called once the main window exists.
void installDesktopStandIns(QWidget* window);
