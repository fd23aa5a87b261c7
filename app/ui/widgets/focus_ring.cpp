#include "focus_ring.h"

#include "app/ui/theme/tones.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace tarvex::ui::focus_ring {

namespace {

constexpr const char* kKeyboardFocusProperty = "tarvexKeyboardFocus";

bool fromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

// Focus that leaves or returns with the window's activation or a popup keeps what it was.
bool keepsOrigin(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

class Watcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (!keepsOrigin(reason))
                watched->setProperty(kKeyboardFocusProperty,
                                     event->type() == QEvent::FocusIn && fromKeyboard(reason));
        }
        return false;
    }
};

}  // namespace

void track(QWidget* widget) {
    widget->installEventFilter(new Watcher(widget));
}

bool shown(const QWidget& widget) {
    return widget.hasFocus() && widget.property(kKeyboardFocusProperty).toBool();
}

void paint(QPainter& painter, const QRectF& area, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::Tones::blue(), 1.5));
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

}  // namespace tarvex::ui::focus_ring
