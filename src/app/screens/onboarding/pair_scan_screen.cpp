#include "app/screens/onboarding/pair_scan_screen.h"

PairScanScreen::PairScanScreen(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_DeleteOnClose); }
