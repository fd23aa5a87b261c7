#include "audio_meter_row.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvex::ui {

class AudioMeterRow::Bar : public QWidget {
public:
    explicit Bar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFill(qreal fill, bool active) {
        fill_ = fill;
        active_ = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r(rect());
        p.setBrush(theme::Tones::hairline());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setBrush(active_ ? theme::Tones::green() : QColor(0, 0, 0, 70));
        p.drawRoundedRect(
            QRectF(r.left(), r.top(), qMax(r.height(), r.width() * fill_), r.height()),
            r.height() / 2, r.height() / 2);
    }

private:
    qreal fill_ = AudioMeterRow::kIdleFill;
    bool active_ = false;
};

AudioMeterRow::AudioMeterRow(QWidget* parent)
    : QWidget(parent),
      label_(new ElidedLabel(this)),
      value_(new QLabel(this)),
      bar_(new Bar(this)) {
    setObjectName(QStringLiteral("AudioMeterRow"));
    label_->setObjectName(QStringLiteral("MeterLabel"));
    value_->setObjectName(QStringLiteral("MeterValue"));
    value_->setTextFormat(Qt::PlainText);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(label_, 1);
    top->addWidget(value_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(top);
    column->addWidget(bar_);
    setActive(false);
}

void AudioMeterRow::setLabel(const QString& label) {
    label_->setFullText(label);
}

void AudioMeterRow::setActive(bool active) {
    active_ = active;
    value_->setText(valueText());
    bar_->setFill(fill(), active);
}

QString AudioMeterRow::valueText() const {
    return active_ ? QStringLiteral("ON") : QStringLiteral("0");
}

}  // namespace tarvex::ui
