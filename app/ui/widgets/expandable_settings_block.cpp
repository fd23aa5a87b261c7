#include "expandable_settings_block.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"
#include "app/ui/widgets/reveal_box.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

// The clickable header row: upper-case caption at the left, the arrow at the right.
class BlockHeader : public QAbstractButton {
public:
    explicit BlockHeader(QWidget* parent) : QAbstractButton(parent) {
        focus_ring::track(this);
        setObjectName(QStringLiteral("ExpandableHeader"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(ExpandableSettingsBlock::kHeaderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setOpen(bool open) {
        open_ = open;
        update();
    }
    QFont captionFont() const {
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return f;
    }
    QString shownCaption() const {
        return QFontMetrics(captionFont())
            .elidedText(text(), Qt::ElideRight, qMax(0, width() - 26));
    }
    QSize sizeHint() const override {
        return {QFontMetrics(captionFont()).horizontalAdvance(text()) + 30,
                ExpandableSettingsBlock::kHeaderHeight};
    }
    QSize minimumSizeHint() const override { return {60, ExpandableSettingsBlock::kHeaderHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor ink = theme::Tones::mutedText();
        if (underMouse()) ink = theme::Tones::text();
        p.setPen(ink);
        p.setFont(captionFont());
        p.drawText(rect().adjusted(0, 0, -26, 0), Qt::AlignVCenter | Qt::AlignLeft, shownCaption());
        p.setFont(theme::MaterialIcons::font(20));
        p.drawText(QRect(width() - 22, 0, 22, height()), Qt::AlignCenter,
                   open_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        if (focus_ring::shown(*this)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(theme::Tones::blue(), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
    }

private:
    bool open_ = false;
};

}  // namespace

ExpandableSettingsBlock::ExpandableSettingsBlock(QWidget* parent)
    : QFrame(parent), header_(new BlockHeader(this)), content_(nullptr), reveal_(nullptr) {
    setObjectName(QStringLiteral("ExpandableBlock"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("ExpandableContent"));
    content_ = new QVBoxLayout(inner);
    content_->setContentsMargins(0, 8, 0, 0);
    content_->setSpacing(8);
    reveal_ = new RevealBox(inner, kRevealMs, kRevealMs, 0, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 10, 8);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(reveal_);
    reveal_->setRevealed(false);
    connect(header_, &QAbstractButton::clicked, this, &ExpandableSettingsBlock::toggleRequested);
}

void ExpandableSettingsBlock::setTitle(const QString& title) {
    const QString upper = title.toUpper();
    if (header_->text() == upper) return;
    header_->setText(upper);
    header_->setToolTip(title);
    header_->updateGeometry();
    header_->update();
}

QString ExpandableSettingsBlock::shownTitle() const {
    return static_cast<BlockHeader*>(header_)->shownCaption();
}

void ExpandableSettingsBlock::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    static_cast<BlockHeader*>(header_)->setOpen(open);
    reveal_->setRevealed(open);
}

}  // namespace tarvex::ui
