#include "additional_question_input.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace tarvex::ui {

// The "↵" pill: full strength while live, faded and inert otherwise.
class SubmitPill : public QAbstractButton {
public:
    explicit SubmitPill(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("↵"));
        setFixedSize(30, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setLive(bool live) {
        if (live == live_) return;
        live_ = live;
        setAttribute(Qt::WA_TransparentForMouseEvents, !live);
        setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    bool isLive() const { return live_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(live_ ? 1.0 : 0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(live_ ? theme::Tones::accent() : QColor(0, 0, 0, 40));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(live_ ? theme::Tones::onAccent() : theme::Tones::text());
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool live_ = true;
};

AdditionalQuestionInput::AdditionalQuestionInput(QWidget* parent)
    : QFrame(parent), field_(new QLineEdit(this)), pill_(new SubmitPill(this)) {
    setObjectName(QStringLiteral("AdditionalQuestionInput"));
    auto* icon = new QLabel(this);
    icon->setPixmap(theme::MaterialIcons::pixmap(QStringLiteral("chat_bubble_outline"), 16,
                                                 theme::Tones::icon(), devicePixelRatioF()));
    field_->setObjectName(QStringLiteral("FollowUpField"));
    field_->setFrame(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(8);
    row->addWidget(icon);
    row->addWidget(field_, 1);
    row->addWidget(pill_);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        refreshPill();
        emit textEdited(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, &AdditionalQuestionInput::submitted);
    connect(pill_, &QAbstractButton::clicked, this, [this] {
        if (pill_->isLive()) emit submitted();
    });
    refreshPill();
}

void AdditionalQuestionInput::setPlaceholder(const QString& text) {
    field_->setPlaceholderText(text);
}

bool AdditionalQuestionInput::syncText(const QString& text) {
    if (field_->hasFocus() || field_->text() == text) return false;
    field_->setText(text);
    refreshPill();
    return true;
}

QString AdditionalQuestionInput::text() const {
    return field_->text();
}

QAbstractButton* AdditionalQuestionInput::submitPill() const {
    return pill_;
}

bool AdditionalQuestionInput::isPillActive() const {
    return pill_->isLive();
}

void AdditionalQuestionInput::refreshPill() {
    pill_->setLive(!field_->text().trimmed().isEmpty());
}

}  // namespace tarvex::ui
