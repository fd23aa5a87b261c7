#include "overlay_header.h"

#include "app/ui/widgets/hover_icon_button.h"
#include "app/ui/widgets/status_dot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace tarvex::ui {

Header::Header(QWidget* parent)
    : QWidget(parent),
      dot_(new StatusDot(false, this)),
      title_(new QLabel(this)),
      close_(new HoverIconButton(QStringLiteral("close"), HoverShape::circle, this)),
      settings_(new HoverIconButton(QStringLiteral("tune"), HoverShape::capsule, this)) {
    setObjectName(QStringLiteral("OverlayHeader"));
    setCursor(Qt::OpenHandCursor);
    title_->setObjectName(QStringLiteral("OverlayTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(dot_);
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(close_);
    setFixedHeight(32);
    connect(close_, &QAbstractButton::clicked, this, &Header::closeRequested);
    connect(settings_, &QAbstractButton::clicked, this, &Header::settingsRequested);
    settings_->raise();
}

void Header::setActive(bool active) {
    dot_->setActive(active);
}

void Header::setTexts(const QString& title, const QString& closeTooltip,
                      const QString& settingsTooltip) {
    title_->setText(title);
    close_->setToolTip(closeTooltip);
    settings_->setToolTip(settingsTooltip);
}

QString Header::title() const {
    return title_->text();
}

void Header::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centred on the row whatever the title's length.
    settings_->move((width() - settings_->width()) / 2, (height() - settings_->height()) / 2);
    settings_->raise();
}

void Header::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit dragRequested();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tarvex::ui
