#include "app/widgets/icon_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QPainterPath cloud() {
  QPainterPath p;
  // The pieces overlap: joined, not cut out of each other.
  p.setFillRule(Qt::WindingFill);
  p.addEllipse(QRectF(3, 10.5, 8, 8));
  p.addEllipse(QRectF(7, 5, 10, 10));
  p.addEllipse(QRectF(13, 9.5, 8, 9));
  p.addRect(QRectF(7, 13, 10, 5.5));
  return p.simplified();
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
  QPainterPath p;
  bool first = true;
  for (const QPointF& pt : points) {
    if (first) p.moveTo(pt);
    else p.lineTo(pt);
    first = false;
  }
  return p;
}
}  // namespace

void paintIcon(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  auto fill = [&](const QPainterPath& path) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
  };
  const QPointF c(12, 12);
  switch (icon) {
    case AppIcon::inboxOutlined:
      painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      painter.drawPath(polyline({{3.5, 14}, {8, 14}, {9.5, 16.5}, {14.5, 16.5}, {16, 14}, {20.5, 14}}));
      break;
    case AppIcon::circleOutlined: painter.drawEllipse(c, 8.5, 8.5); break;
    case AppIcon::timelapseOutlined: {
      painter.drawEllipse(c, 8.5, 8.5);
      QPainterPath pie;
      pie.moveTo(c);
      pie.arcTo(QRectF(7, 7, 10, 10), 90, -120);
      pie.closeSubpath();
      fill(pie);
      break;
    }
    case AppIcon::hourglassEmptyOutlined:
      painter.drawLine(QPointF(6, 3), QPointF(18, 3));
      painter.drawLine(QPointF(6, 21), QPointF(18, 21));
      painter.drawPath(polyline({{7, 3}, {7, 7.5}, {11, 12}, {7, 16.5}, {7, 21}}));
      painter.drawPath(polyline({{17, 3}, {17, 7.5}, {13, 12}, {17, 16.5}, {17, 21}}));
      break;
    case AppIcon::checkCircleOutlined:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawPath(polyline({{8, 12.3}, {10.8, 15}, {16.2, 9.4}}));
      break;
    case AppIcon::cancelOutlined:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawLine(QPointF(9, 9), QPointF(15, 15));
      painter.drawLine(QPointF(15, 9), QPointF(9, 15));
      break;
    case AppIcon::labelOutlined:
      painter.drawPath(polyline({{3.5, 6}, {15, 6}, {20.5, 12}, {15, 18}, {3.5, 18}, {3.5, 6}}));
      break;
    case AppIcon::tag:
      painter.drawPath(polyline({{12.5, 3.5}, {20.5, 3.5}, {20.5, 11.5}, {11.5, 20.5}, {3.5, 12.5}, {12.5, 3.5}}));
      fill([] {
        QPainterPath p;
        p.addEllipse(QPointF(16.5, 7.5), 1.6, 1.6);
        return p;
      }());
      break;
    case AppIcon::calendar:
    case AppIcon::eventBusy:
      painter.drawRoundedRect(QRectF(4, 5.5, 16, 15), 2, 2);
      painter.drawLine(QPointF(4, 10), QPointF(20, 10));
      painter.drawLine(QPointF(8.5, 3), QPointF(8.5, 7));
      painter.drawLine(QPointF(15.5, 3), QPointF(15.5, 7));
      if (icon == AppIcon::eventBusy) {
        painter.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 17.5));
        painter.drawLine(QPointF(14.5, 12.5), QPointF(9.5, 17.5));
      }
      break;
    case AppIcon::add:
      painter.drawLine(QPointF(12, 5), QPointF(12, 19));
      painter.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case AppIcon::micOutlined:
      painter.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      painter.drawArc(QRectF(5.5, 4.5, 13, 12), 200 * 16, 140 * 16);
      painter.drawLine(QPointF(12, 16.5), QPointF(12, 20.5));
      break;
    case AppIcon::sidebarFilled:
    case AppIcon::sidebarOutlined:
      painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
      if (icon == AppIcon::sidebarFilled) fill([] {
          QPainterPath p;
          p.addRoundedRect(QRectF(3.5, 4.5, 6, 15), 2, 2);
          return p;
        }());
      else painter.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 19.5));
      break;
    case AppIcon::splitViewFilled:
    case AppIcon::splitViewOutlined:
      painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
      painter.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
      painter.drawLine(QPointF(6.5, 9), QPointF(9, 9));
      painter.drawLine(QPointF(6.5, 12), QPointF(9, 12));
      painter.drawLine(QPointF(6.5, 15), QPointF(9, 15));
      if (icon == AppIcon::splitViewFilled) fill([] {
          QPainterPath p;
          p.addRoundedRect(QRectF(12, 4.5, 8.5, 15), 2, 2);
          return p;
        }());
      break;
    case AppIcon::cloudDoneOutlined:
      painter.drawPath(cloud());
      painter.drawPath(polyline({{9.3, 14}, {11.2, 15.8}, {14.8, 12.2}}));
      break;
    case AppIcon::cloudOffOutlined:
      painter.drawPath(cloud());
      painter.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    case AppIcon::cloudErrorOutlined:
      painter.drawPath(cloud());
      painter.drawLine(QPointF(12, 10.5), QPointF(12, 13.5));
      painter.drawPoint(QPointF(12, 16.2));
      break;
    case AppIcon::linkOff:
      painter.drawRoundedRect(QRectF(2.5, 9, 8.5, 6), 3, 3);
      painter.drawRoundedRect(QRectF(13, 9, 8.5, 6), 3, 3);
      painter.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case AppIcon::bookmark: painter.drawPath(polyline({{6, 3.5}, {18, 3.5}, {18, 20.5}, {12, 16}, {6, 20.5}, {6, 3.5}})); break;
    case AppIcon::document:
      painter.drawPath(polyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}}));
      painter.drawPath(polyline({{14, 3}, {14, 8}, {19, 8}}));
      break;
    case AppIcon::notes:
      painter.drawLine(QPointF(4, 7), QPointF(20, 7));
      painter.drawLine(QPointF(4, 12), QPointF(20, 12));
      painter.drawLine(QPointF(4, 17), QPointF(14, 17));
      break;
    case AppIcon::group:
      painter.drawEllipse(QPointF(9, 8.5), 3, 3);
      painter.drawEllipse(QPointF(16.5, 9), 2.3, 2.3);
      painter.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
      painter.drawArc(QRectF(13, 14.5, 8, 8), 20 * 16, 160 * 16);
      break;
    case AppIcon::gavel:
      painter.save();
      painter.translate(10, 9);
      painter.rotate(-45);
      painter.drawRoundedRect(QRectF(-5, -2.5, 10, 5), 1, 1);
      painter.restore();
      painter.drawLine(QPointF(12, 11), QPointF(20, 19));
      painter.drawLine(QPointF(3, 21), QPointF(11, 21));
      break;
    case AppIcon::flag:
      painter.drawLine(QPointF(6, 3), QPointF(6, 21));
      painter.drawPath(polyline({{6, 4}, {18, 4}, {15.5, 8}, {18, 12}, {6, 12}}));
      break;
    case AppIcon::luggage:
      painter.drawRoundedRect(QRectF(6, 7, 12, 12.5), 2, 2);
      painter.drawPath(polyline({{9.5, 7}, {9.5, 4}, {14.5, 4}, {14.5, 7}}));
      painter.drawLine(QPointF(10, 11), QPointF(10, 16));
      painter.drawLine(QPointF(14, 11), QPointF(14, 16));
      break;
    case AppIcon::checklist:
      painter.drawPath(polyline({{3, 7}, {5, 9}, {8.5, 5}}));
      painter.drawLine(QPointF(11.5, 7), QPointF(21, 7));
      painter.drawPath(polyline({{3, 16}, {5, 18}, {8.5, 14}}));
      painter.drawLine(QPointF(11.5, 16), QPointF(21, 16));
      break;
    case AppIcon::check: painter.drawPath(polyline({{5, 12.5}, {10, 17}, {19, 7}})); break;
    case AppIcon::arrowUp:
      painter.drawLine(QPointF(12, 19), QPointF(12, 5));
      painter.drawPath(polyline({{6, 11}, {12, 5}, {18, 11}}));
      break;
    case AppIcon::arrowDown:
      painter.drawLine(QPointF(12, 5), QPointF(12, 19));
      painter.drawPath(polyline({{6, 13}, {12, 19}, {18, 13}}));
      break;
    case AppIcon::deleteOutlined:
      painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      painter.drawPath(polyline({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}));
      painter.drawPath(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}));
      break;
    case AppIcon::leafFilled:
    case AppIcon::leafOutlined: {
      QPainterPath leaf;
      leaf.moveTo(5, 19);
      leaf.cubicTo(4, 10, 10, 4, 20, 4);
      leaf.cubicTo(20, 14, 14, 20, 5, 19);
      leaf.closeSubpath();
      if (icon == AppIcon::leafFilled) fill(leaf);
      else painter.drawPath(leaf);
      painter.drawLine(QPointF(4, 20), QPointF(13, 11));
      break;
    }
    case AppIcon::globe:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawEllipse(c, 3.8, 8.5);
      painter.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
      break;
    case AppIcon::search:
      painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
      painter.drawLine(QPointF(15, 15), QPointF(20, 20));
      break;
    case AppIcon::sort:
      painter.drawLine(QPointF(4, 7), QPointF(20, 7));
      painter.drawLine(QPointF(4, 12), QPointF(15, 12));
      painter.drawLine(QPointF(4, 17), QPointF(10, 17));
      break;
    case AppIcon::menu:
      for (double y : {7.0, 12.0, 17.0}) painter.drawLine(QPointF(4, y), QPointF(20, y));
      break;
    case AppIcon::pushPin:
      painter.drawPath(polyline({{9, 4}, {15, 4}, {14, 10}, {17, 14}, {7, 14}, {10, 10}, {9, 4}}));
      painter.drawLine(QPointF(12, 14), QPointF(12, 21));
      break;
    case AppIcon::fullscreen:
      painter.drawPath(polyline({{4, 9}, {4, 4}, {9, 4}}));
      painter.drawPath(polyline({{15, 4}, {20, 4}, {20, 9}}));
      painter.drawPath(polyline({{20, 15}, {20, 20}, {15, 20}}));
      painter.drawPath(polyline({{9, 20}, {4, 20}, {4, 15}}));
      break;
    case AppIcon::close:
      painter.drawLine(QPointF(6, 6), QPointF(18, 18));
      painter.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case AppIcon::replay10:
    case AppIcon::forward10: {
      // A circular arrow around the figure 10, turning back or forward.
      const bool back = icon == AppIcon::replay10;
      painter.save();
      if (!back) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
      }
      painter.drawArc(QRectF(4, 5, 16, 16), 110 * 16, 290 * 16);
      painter.drawPath(polyline({{10.5, 2}, {7.5, 5.2}, {10.5, 8.4}}));
      painter.restore();
      QFont figures = painter.font();
      figures.setPixelSize(7);
      figures.setBold(true);
      painter.setFont(figures);
      painter.drawText(QRectF(4, 8.5, 16, 10), Qt::AlignCenter, QStringLiteral("10"));
      break;
    }
    case AppIcon::pause:
      fill([] {
        QPainterPath p;
        p.addRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
        p.addRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
        return p;
      }());
      break;
    case AppIcon::playArrow: {
      QPainterPath p = polyline({{8, 5}, {19, 12}, {8, 19}});
      p.closeSubpath();
      fill(p);
      break;
    }
    case AppIcon::reschedule:
      painter.drawRoundedRect(QRectF(3.5, 5, 13, 13), 2, 2);
      painter.drawLine(QPointF(3.5, 9.5), QPointF(16.5, 9.5));
      painter.drawArc(QRectF(12, 12, 9, 9), 90 * 16, 270 * 16);
      painter.drawPath(polyline({{16.5, 10.5}, {16.5, 12}, {18, 12}}));
      break;
    case AppIcon::restore:
      painter.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -290 * 16);
      painter.drawPath(polyline({{3, 9}, {4.5, 13}, {8, 10.5}}));
      painter.drawPath(polyline({{12, 8}, {12, 12}, {15, 14}}));
      break;
    case AppIcon::deleteForever:
      painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      painter.drawPath(polyline({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}));
      painter.drawPath(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}));
      painter.drawLine(QPointF(9.5, 10.5), QPointF(14.5, 16.5));
      painter.drawLine(QPointF(14.5, 10.5), QPointF(9.5, 16.5));
      break;
    case AppIcon::mosaic:
      painter.drawRoundedRect(QRectF(4, 4, 7, 7), 1.5, 1.5);
      painter.drawRoundedRect(QRectF(13, 4, 7, 7), 1.5, 1.5);
      painter.drawRoundedRect(QRectF(4, 13, 7, 7), 1.5, 1.5);
      painter.drawRoundedRect(QRectF(13, 13, 7, 7), 1.5, 1.5);
      break;
    case AppIcon::mapFolded:
      painter.drawPath(polyline({{3.5, 6}, {9, 4}, {15, 6}, {20.5, 4}, {20.5, 18}, {15, 20}, {9, 18}, {3.5, 20}, {3.5, 6}}));
      painter.drawLine(QPointF(9, 4), QPointF(9, 18));
      painter.drawLine(QPointF(15, 6), QPointF(15, 20));
      break;
    case AppIcon::hub:
      painter.drawEllipse(c, 2.5, 2.5);
      for (const QPointF& end : {QPointF(5, 5), QPointF(19, 5), QPointF(5, 19), QPointF(19, 19)}) {
        painter.drawEllipse(end, 1.8, 1.8);
        painter.drawLine(c + (end - c) * 0.3, end - (end - c) * 0.22);
      }
      break;
    case AppIcon::labelOff:
      painter.drawPath(polyline({{3.5, 6}, {15, 6}, {20.5, 12}, {15, 18}, {3.5, 18}, {3.5, 6}}));
      painter.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    case AppIcon::chevronLeft: painter.drawPath(polyline({{15, 5}, {8, 12}, {15, 19}})); break;
    case AppIcon::chevronRight: painter.drawPath(polyline({{9, 5}, {16, 12}, {9, 19}})); break;
    case AppIcon::chevronDown: painter.drawPath(polyline({{5, 9}, {12, 16}, {19, 9}})); break;
    case AppIcon::settings:
      painter.drawEllipse(c, 3, 3);
      for (int i = 0; i < 8; ++i) {
        painter.save();
        painter.translate(c);
        painter.rotate(45.0 * i);
        painter.drawLine(QPointF(0, -6.2), QPointF(0, -8.8));
        painter.restore();
      }
      painter.drawEllipse(c, 6.2, 6.2);
      break;
    case AppIcon::importExport:
      painter.drawLine(QPointF(8, 4), QPointF(8, 18));
      painter.drawPath(polyline({{4, 8}, {8, 4}, {12, 8}}));
      painter.drawLine(QPointF(16, 6), QPointF(16, 20));
      painter.drawPath(polyline({{12, 16}, {16, 20}, {20, 16}}));
      break;
    case AppIcon::folderOpen:
      painter.drawPath(polyline({{3.5, 18.5}, {3.5, 5.5}, {9, 5.5}, {11, 7.5}, {18, 7.5}, {18, 10}}));
      painter.drawPath(polyline({{3.5, 18.5}, {6.5, 10}, {21, 10}, {18, 18.5}, {3.5, 18.5}}));
      break;
    case AppIcon::notePlus:
      painter.drawPath(polyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}}));
      painter.drawLine(QPointF(12.5, 11), QPointF(12.5, 17));
      painter.drawLine(QPointF(9.5, 14), QPointF(15.5, 14));
      break;
    case AppIcon::share:
      painter.drawLine(QPointF(12, 3.5), QPointF(12, 14));
      painter.drawPath(polyline({{8, 7.5}, {12, 3.5}, {16, 7.5}}));
      painter.drawPath(polyline({{8.5, 10.5}, {5.5, 10.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 10.5}, {15.5, 10.5}}));
      break;
    case AppIcon::editDocument:
      painter.drawPath(polyline({{13, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 14}}));
      painter.drawPath(polyline({{18.5, 4.5}, {20.5, 6.5}, {13, 14}, {10.5, 14.5}, {11, 12}, {18.5, 4.5}}));
      break;
    case AppIcon::folderMove:
      painter.drawPath(polyline({{3.5, 6}, {9, 6}, {11, 8}, {20.5, 8}, {20.5, 19}, {3.5, 19}, {3.5, 6}}));
      painter.drawLine(QPointF(8, 13.5), QPointF(15.5, 13.5));
      painter.drawPath(polyline({{13, 11}, {15.5, 13.5}, {13, 16}}));
      break;
    case AppIcon::myLocation:
      painter.drawEllipse(c, 6.5, 6.5);
      fill([&] {
        QPainterPath p;
        p.addEllipse(c, 2.5, 2.5);
        return p;
      }());
      painter.drawLine(QPointF(12, 2.5), QPointF(12, 5.5));
      painter.drawLine(QPointF(12, 18.5), QPointF(12, 21.5));
      painter.drawLine(QPointF(2.5, 12), QPointF(5.5, 12));
      painter.drawLine(QPointF(18.5, 12), QPointF(21.5, 12));
      break;
    case AppIcon::openInNew:
      painter.drawPath(polyline({{11, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13}}));
      painter.drawPath(polyline({{14, 4.5}, {19.5, 4.5}, {19.5, 10}}));
      painter.drawLine(QPointF(19.5, 4.5), QPointF(11, 13));
      break;
    case AppIcon::locationPin: {
      QPainterPath p;
      p.moveTo(12, 21.5);
      p.cubicTo(6, 15, 5, 12, 5, 9.5);
      p.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      p.cubicTo(19, 12, 18, 15, 12, 21.5);
      fill(p);
      painter.save();
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(12, 9.5), 2.6, 2.6);
      painter.restore();
      break;
    }
    case AppIcon::photoLibrary:
      painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
      painter.drawPath(polyline({{3.5, 16.5}, {9, 11}, {13, 15}, {15.5, 12.5}, {20.5, 17.5}}));
      painter.drawEllipse(QPointF(15.5, 8.5), 1.5, 1.5);
      break;
    case AppIcon::camera:
      painter.drawPath(polyline({{3.5, 8}, {7.5, 8}, {9.5, 5.5}, {14.5, 5.5}, {16.5, 8}, {20.5, 8}, {20.5, 19}, {3.5, 19}, {3.5, 8}}));
      painter.drawEllipse(QPointF(12, 13.2), 3.4, 3.4);
      break;
    case AppIcon::addTask:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawPath(polyline({{7.5, 12}, {10.5, 15}, {16.5, 9}}));
      break;
    case AppIcon::link:
      painter.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      painter.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      painter.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
      break;
    case AppIcon::arrowSouthWest:
      painter.drawLine(QPointF(18, 6), QPointF(6, 18));
      painter.drawPath(polyline({{6, 9}, {6, 18}, {15, 18}}));
      break;
    case AppIcon::notification:
    case AppIcon::notificationsOff:
      painter.drawPath(polyline({{5, 17}, {6.5, 15}, {6.5, 10.5}}));
      painter.drawArc(QRectF(6.5, 4.5, 11, 12), 0, 180 * 16);
      painter.drawPath(polyline({{17.5, 10.5}, {17.5, 15}, {19, 17}, {5, 17}}));
      painter.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
      if (icon == AppIcon::notificationsOff) painter.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case AppIcon::removeCircle:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawLine(QPointF(8, 12), QPointF(16, 12));
      break;
    case AppIcon::fileCopyOutlined:
      painter.drawPath(polyline({{5, 17.5}, {5, 3.5}, {14.5, 3.5}}));
      painter.drawPath(polyline({{8.5, 7}, {15, 7}, {19.5, 11.5}, {19.5, 21}, {8.5, 21}, {8.5, 7}}));
      break;
    case AppIcon::bookmarkAddOutlined:
      painter.drawPath(polyline({{11, 3.5}, {6, 3.5}, {6, 20.5}, {12, 16}, {18, 20.5}, {18, 11}}));
      painter.drawLine(QPointF(17, 2.5), QPointF(17, 8.5));
      painter.drawLine(QPointF(14, 5.5), QPointF(20, 5.5));
      break;
    case AppIcon::publicOff:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawEllipse(c, 3.8, 8.5);
      painter.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
      painter.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case AppIcon::headphonesOutlined:
      painter.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
      painter.drawLine(QPointF(4, 12), QPointF(4, 17));
      painter.drawLine(QPointF(20, 12), QPointF(20, 17));
      painter.drawRoundedRect(QRectF(4, 13.5, 4, 6.5), 1.5, 1.5);
      painter.drawRoundedRect(QRectF(16, 13.5, 4, 6.5), 1.5, 1.5);
      break;
    case AppIcon::stopCircleOutlined:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawRect(QRectF(9, 9, 6, 6));
      break;
    case AppIcon::numberSign:
      painter.drawLine(QPointF(10, 4), QPointF(8, 20));
      painter.drawLine(QPointF(16, 4), QPointF(14, 20));
      painter.drawLine(QPointF(4.5, 9), QPointF(19.5, 9));
      painter.drawLine(QPointF(4.5, 15), QPointF(19.5, 15));
      break;
    case AppIcon::infoOutlined:
      painter.drawEllipse(c, 8.5, 8.5);
      painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
      fill([&] {
        QPainterPath p;
        p.addEllipse(QPointF(12, 7.8), 1.2, 1.2);
        return p;
      }());
      break;
    case AppIcon::history:
      painter.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -290 * 16);
      painter.drawPath(polyline({{3, 9}, {4.5, 13}, {8, 10.5}}));
      painter.drawPath(polyline({{12, 7.5}, {12, 12}, {15.5, 14}}));
      break;
    case AppIcon::blurOff:
      for (const QPointF& dot : {QPointF(7, 7), QPointF(12, 6), QPointF(17, 7), QPointF(6, 12), QPointF(18, 12),
                                 QPointF(7, 17), QPointF(12, 18), QPointF(17, 17)})
        painter.drawEllipse(dot, 1.1, 1.1);
      painter.drawEllipse(c, 2.2, 2.2);
      painter.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    case AppIcon::zoomOutMap:
      painter.drawPath(polyline({{4, 9}, {4, 4}, {9, 4}}));
      painter.drawLine(QPointF(4, 4), QPointF(9.5, 9.5));
      painter.drawPath(polyline({{15, 4}, {20, 4}, {20, 9}}));
      painter.drawLine(QPointF(20, 4), QPointF(14.5, 9.5));
      painter.drawPath(polyline({{20, 15}, {20, 20}, {15, 20}}));
      painter.drawLine(QPointF(20, 20), QPointF(14.5, 14.5));
      painter.drawPath(polyline({{9, 20}, {4, 20}, {4, 15}}));
      painter.drawLine(QPointF(4, 20), QPointF(9.5, 14.5));
      break;
    case AppIcon::viewList:
      for (double y : {6.5, 12.0, 17.5}) {
        painter.drawRect(QRectF(3.5, y - 1.5, 3, 3));
        painter.drawLine(QPointF(9.5, y), QPointF(20.5, y));
      }
      break;
    case AppIcon::terrain:
      painter.drawPath(polyline({{2.5, 19}, {9, 8}, {13, 14.5}, {15.5, 11}, {21.5, 19}, {2.5, 19}}));
      break;
    case AppIcon::lightMode:
      painter.drawEllipse(c, 4, 4);
      for (int i = 0; i < 8; ++i) {
        painter.save();
        painter.translate(c);
        painter.rotate(i * 45);
        painter.drawLine(QPointF(0, -7), QPointF(0, -9));
        painter.restore();
      }
      break;
    case AppIcon::darkMode: {
      QPainterPath moon;
      moon.addEllipse(QRectF(4, 4, 16, 16));
      QPainterPath bite;
      bite.addEllipse(QRectF(9, 1.5, 14, 14));
      painter.drawPath(moon.subtracted(bite));
      break;
    }
    case AppIcon::layers:
      painter.drawPath(polyline({{12, 3.5}, {21, 8.5}, {12, 13.5}, {3, 8.5}, {12, 3.5}}));
      painter.drawPath(polyline({{3, 12.5}, {12, 17.5}, {21, 12.5}}));
      painter.drawPath(polyline({{3, 16.5}, {12, 21.5}, {21, 16.5}}));
      break;
    case AppIcon::remove: painter.drawLine(QPointF(5, 12), QPointF(19, 12)); break;
    case AppIcon::pictureAsPdf:
      painter.drawPath(polyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}}));
      painter.drawPath(polyline({{14, 3}, {14, 8}, {19, 8}}));
      painter.drawPath(polyline({{9, 17}, {9, 12}, {11.5, 12}, {11.5, 14.5}, {9, 14.5}}));
      painter.drawLine(QPointF(14, 12), QPointF(14, 17));
      painter.drawLine(QPointF(14, 12), QPointF(16.5, 12));
      painter.drawLine(QPointF(14, 14.5), QPointF(16, 14.5));
      break;
    case AppIcon::stopFilled:
      fill([] {
        QPainterPath p;
        p.addRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        return p;
      }());
      break;
    case AppIcon::micOff:
      painter.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      painter.drawArc(QRectF(5.5, 4.5, 13, 12), 200 * 16, 140 * 16);
      painter.drawLine(QPointF(12, 16.5), QPointF(12, 20.5));
      painter.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case AppIcon::cloudOutlined: painter.drawPath(cloud()); break;
    case AppIcon::archiveOutlined:
      painter.drawRoundedRect(QRectF(3.5, 4, 17, 4.5), 1, 1);
      painter.drawPath(polyline({{5, 8.5}, {5, 20}, {19, 20}, {19, 8.5}}));
      painter.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
      break;
    case AppIcon::inventoryOutlined:
      painter.drawPath(polyline({{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}, {12, 3}}));
      painter.drawPath(polyline({{4, 7.5}, {12, 12}, {20, 7.5}}));
      painter.drawLine(QPointF(12, 12), QPointF(12, 21));
      break;
    case AppIcon::devices:
      painter.drawPath(polyline({{3.5, 16}, {3.5, 5}, {17, 5}}));
      painter.drawLine(QPointF(2, 19), QPointF(12, 19));
      painter.drawRoundedRect(QRectF(14.5, 9, 6, 11), 1, 1);
      break;
    case AppIcon::bolt:
      painter.drawPath(polyline({{13.5, 2.5}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {18.5, 10.5}, {12.5, 10.5},
                                 {13.5, 2.5}}));
      break;
    case AppIcon::autoAwesome: {
      auto star = [&](QPointF m, double r) {
        painter.drawPath(polyline({{m.x(), m.y() - r}, {m.x() + r * 0.25, m.y() - r * 0.25}, {m.x() + r, m.y()},
                                   {m.x() + r * 0.25, m.y() + r * 0.25}, {m.x(), m.y() + r},
                                   {m.x() - r * 0.25, m.y() + r * 0.25}, {m.x() - r, m.y()},
                                   {m.x() - r * 0.25, m.y() - r * 0.25}, {m.x(), m.y() - r}}));
      };
      star(QPointF(10, 13), 7);
      star(QPointF(18.5, 5.5), 3);
      break;
    }
    case AppIcon::contentCopy:
      painter.drawRoundedRect(QRectF(8.5, 7.5, 11, 13), 1.5, 1.5);
      painter.drawPath(polyline({{5, 16.5}, {5, 3.5}, {15, 3.5}}));
      break;
    case AppIcon::backup:
      painter.drawPath(cloud());
      painter.drawLine(QPointF(12, 17), QPointF(12, 10.5));
      painter.drawPath(polyline({{9.5, 13}, {12, 10.5}, {14.5, 13}}));
      break;
    case AppIcon::cloudUpload:
      painter.drawPath(cloud());
      painter.drawLine(QPointF(12, 21), QPointF(12, 11));
      painter.drawPath(polyline({{9, 14}, {12, 11}, {15, 14}}));
      break;
    case AppIcon::dns:
      painter.drawRoundedRect(QRectF(3.5, 4, 17, 6.5), 1.5, 1.5);
      painter.drawRoundedRect(QRectF(3.5, 13.5, 17, 6.5), 1.5, 1.5);
      painter.drawPoint(QPointF(7, 7.25));
      painter.drawPoint(QPointF(7, 16.75));
      break;
    case AppIcon::renew:
      painter.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 240 * 16);
      painter.drawPath(polyline({{18.5, 3.5}, {18.5, 8}, {14, 8}}));
      break;
    case AppIcon::key:
      painter.drawEllipse(QPointF(7.5, 12), 4, 4);
      painter.drawPath(polyline({{11.5, 12}, {21, 12}, {21, 15.5}}));
      painter.drawLine(QPointF(17, 12), QPointF(17, 15));
      break;
    case AppIcon::palette:
      painter.drawPath(polyline({{12, 3.5}, {16.5, 4.5}, {20, 8.5}, {20.5, 12.5}, {18, 15}, {15, 14.5}, {13.5, 16},
                                 {14, 19}, {12, 20.5}, {7, 19}, {3.5, 14}, {4, 8}, {7.5, 4.5}, {12, 3.5}}));
      painter.drawPoint(QPointF(8, 10));
      painter.drawPoint(QPointF(12, 7.5));
      painter.drawPoint(QPointF(16, 9.5));
      break;
    case AppIcon::qrCode:
      for (const QPointF& corner : {QPointF(3.5, 3.5), QPointF(14.5, 3.5), QPointF(3.5, 14.5)})
        painter.drawRect(QRectF(corner, QSizeF(6, 6)));
      painter.drawPoint(QPointF(15.5, 15.5));
      painter.drawPoint(QPointF(19.5, 15.5));
      painter.drawPoint(QPointF(15.5, 19.5));
      painter.drawPoint(QPointF(19.5, 19.5));
      break;
    // Onboarding.
    case AppIcon::mailUnreadOutlined:
      painter.drawPath(polyline({{14, 5}, {3, 5}, {3, 19}, {21, 19}, {21, 11}}));
      painter.drawPath(polyline({{3, 6.5}, {11, 12}, {14.5, 9.5}}));
      painter.drawEllipse(QPointF(19, 5.5), 2.5, 2.5);
      break;
    case AppIcon::editOutlined:
      painter.drawPath(polyline({{4, 20}, {4, 16}, {15.5, 4.5}, {19.5, 8.5}, {8, 20}, {4, 20}}));
      painter.drawLine(QPointF(13, 7), QPointF(17, 11));
      break;
    case AppIcon::markEmailRead:
      painter.drawPath(polyline({{12, 19}, {3, 19}, {3, 5}, {21, 5}, {21, 12}}));
      painter.drawPath(polyline({{3, 6.5}, {12, 12.5}, {21, 6.5}}));
      painter.drawPath(polyline({{14.5, 17.5}, {16.5, 19.5}, {21, 15}}));
      break;
    case AppIcon::personOutlined:
      painter.drawEllipse(QPointF(12, 8), 3.5, 3.5);
      painter.drawPath(polyline({{5, 20}, {5, 17.5}, {7.5, 14.5}, {16.5, 14.5}, {19, 17.5}, {19, 20}, {5, 20}}));
      break;
    case AppIcon::upload:
      painter.drawPath(polyline({{7.5, 8.5}, {12, 4}, {16.5, 8.5}}));
      painter.drawLine(QPointF(12, 4), QPointF(12, 15.5));
      painter.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
      break;
    case AppIcon::travelExplore:
      painter.drawEllipse(QPointF(10.5, 10.5), 7, 7);
      painter.drawEllipse(QPointF(10.5, 10.5), 3, 7);
      painter.drawLine(QPointF(3.5, 10.5), QPointF(17.5, 10.5));
      painter.save();
      painter.setBrush(color);
      painter.drawEllipse(QPointF(16.5, 16.5), 2.6, 2.6);
      painter.restore();
      painter.drawLine(QPointF(18.5, 18.5), QPointF(21, 21));
      break;
    case AppIcon::imageSearch:
      painter.drawPath(polyline({{12, 19.5}, {3.5, 19.5}, {3.5, 4.5}, {18.5, 4.5}, {18.5, 10}}));
      painter.drawPath(polyline({{3.5, 16}, {7.5, 11.5}, {10.5, 14.5}}));
      painter.drawEllipse(QPointF(16, 15), 3, 3);
      painter.drawLine(QPointF(18.2, 17.2), QPointF(21, 20));
      break;
    case AppIcon::autoFixHigh:
      painter.drawLine(QPointF(4, 20), QPointF(15, 9));
      painter.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
      for (const QPointF& m : {QPointF(18.5, 4.5), QPointF(8, 5), QPointF(19, 15)}) {
        painter.drawLine(m - QPointF(1.8, 0), m + QPointF(1.8, 0));
        painter.drawLine(m - QPointF(0, 1.8), m + QPointF(0, 1.8));
      }
      break;
    case AppIcon::checkCircleFilled: {
      // The tick is cut out of the disc, so it shows whatever lies behind.
      QPainterPath disc;
      disc.addEllipse(c, 10, 10);
      QPainterPathStroker tick;
      tick.setWidth(2.2);
      tick.setCapStyle(Qt::RoundCap);
      tick.setJoinStyle(Qt::RoundJoin);
      fill(disc.subtracted(tick.createStroke(polyline({{7.5, 12.3}, {10.6, 15.3}, {16.5, 9.2}}))));
      break;
    }
    case AppIcon::tune:
      // Three sliders, each a line with its knob.
      for (const auto& [y, knob] : {std::pair{6.0, 15.0}, std::pair{12.0, 8.0}, std::pair{18.0, 13.0}}) {
        painter.drawLine(QPointF(3.5, y), QPointF(knob - 2, y));
        painter.drawLine(QPointF(knob + 2, y), QPointF(20.5, y));
        painter.drawLine(QPointF(knob - 2, y - 2.5), QPointF(knob - 2, y + 2.5));
        painter.drawLine(QPointF(knob + 2, y - 2.5), QPointF(knob + 2, y + 2.5));
      }
      break;
    case AppIcon::code:
      // Two angle brackets.
      painter.drawPath(polyline({{8.5, 7}, {3.5, 12}, {8.5, 17}}));
      painter.drawPath(polyline({{15.5, 7}, {20.5, 12}, {15.5, 17}}));
      break;
    case AppIcon::smartToy:
      // A robot's head: antenna, face with two eyes, ears.
      painter.drawRoundedRect(QRectF(5, 7.5, 14, 12), 3, 3);
      painter.drawLine(QPointF(12, 7.5), QPointF(12, 4.5));
      painter.drawEllipse(QPointF(12, 3.5), 1, 1);
      painter.drawLine(QPointF(3, 12), QPointF(3, 15.5));
      painter.drawLine(QPointF(21, 12), QPointF(21, 15.5));
      fill([&] {
        QPainterPath eyes;
        eyes.addEllipse(QPointF(9.3, 12.5), 1.5, 1.5);
        eyes.addEllipse(QPointF(14.7, 12.5), 1.5, 1.5);
        return eyes;
      }());
      painter.drawLine(QPointF(9.5, 16.3), QPointF(14.5, 16.3));
      break;
    case AppIcon::favoriteOutlined: {
      QPainterPath heart;
      heart.moveTo(12, 20);
      heart.cubicTo(5, 14.5, 3, 11.5, 3, 8.5);
      heart.cubicTo(3, 5.8, 5.1, 4, 7.5, 4);
      heart.cubicTo(9.4, 4, 11, 5.1, 12, 6.8);
      heart.cubicTo(13, 5.1, 14.6, 4, 16.5, 4);
      heart.cubicTo(18.9, 4, 21, 5.8, 21, 8.5);
      heart.cubicTo(21, 11.5, 19, 14.5, 12, 20);
      heart.closeSubpath();
      painter.drawPath(heart);
      break;
    }
  }
  painter.restore();
}

QPixmap iconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintIcon(p, QRectF(0, 0, size, size), icon, color);
  return pm;
}

QIcon makeIcon(AppIcon icon, const QColor& color, int size) {
  QIcon out;
  out.addPixmap(iconPixmap(icon, color, size, 1.0));
  out.addPixmap(iconPixmap(icon, color, size, 2.0));
  return out;
}
