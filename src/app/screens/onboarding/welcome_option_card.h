#pragma once

#include <QAbstractButton>

#include "app/util/app_icons.h"

// One way in on the welcome screen: a rounded card with an icon, a title (and a
// "Recommended" badge), a subtitle and a chevron; the whole card is the button.
class WelcomeOptionCard : public QAbstractButton {
  Q_OBJECT
 public:
  WelcomeOptionCard(AppIcon icon, const QString& title, const QString& subtitle, bool recommended,
                    QWidget* parent = nullptr);

  QString subtitle() const { return _subtitle; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF subtitleRect(int width) const;

  AppIcon _icon;
  QString _subtitle;
  bool _recommended;
};
