#include "choice_popup.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

constexpr int kCheckRole = Qt::UserRole + 1;

// A row: the label at the left, cut with an ellipsis, and the check mark at the right.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(ChoicePopup::kRowHeight);
        s.setWidth(option.fontMetrics.horizontalAdvance(index.data().toString()) + 64);
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(3, 2, -3, -2);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0, 0, 0, option.state & QStyle::State_Selected ? 18 : 12));
            p->drawRoundedRect(r, 8, 8);
        }
        const bool checked = index.data(kCheckRole).toBool();
        QFont f = option.font;
        f.setWeight(checked ? QFont::DemiBold : QFont::Normal);
        p->setFont(f);
        p->setPen(theme::Tones::text());
        const QRect text = option.rect.adjusted(14, 0, -40, 0);
        p->drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        if (checked) {
            p->setFont(theme::MaterialIcons::font(18));
            p->setPen(theme::Tones::accent());
            p->drawText(
                QRect(option.rect.right() - 34, option.rect.top(), 24, option.rect.height()),
                Qt::AlignCenter, QStringLiteral("check"));
        }
        p->restore();
    }
};

}  // namespace

ChoicePopup::ChoicePopup(const QStringList& labels, int checked, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      list_(new QListWidget(this)),
      checked_(checked) {
    setObjectName(QStringLiteral("ChoicePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    list_->setObjectName(QStringLiteral("ChoiceList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setItemDelegate(new ChoiceDelegate(list_));
    for (int i = 0; i < labels.size(); ++i) {
        auto* item = new QListWidgetItem(labels.at(i), list_);
        item->setData(kCheckRole, i == checked);
        item->setToolTip(labels.at(i));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list_);
    connect(list_, &QListWidget::clicked, this, [this](const QModelIndex& i) { choose(i.row()); });
    connect(list_, &QListWidget::activated, this,
            [this](const QModelIndex& i) { choose(i.row()); });
    if (checked >= 0 && checked < labels.size())
        list_->setCurrentRow(checked);
    else if (!labels.isEmpty())
        list_->setCurrentRow(0);
}

void ChoicePopup::choose(int index) {
    if (index < 0 || index >= list_->count()) return;
    close();
    emit chosen(index);
}

void ChoicePopup::popUpBelow(QWidget* anchor) {
    const int rows = qMin(list_->count(), kVisibleRows);
    const int widest = qMax(anchor->width(), list_->sizeHintForColumn(0) + 16);
    const QRect screen = (anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen())
                             ->availableGeometry();
    const int width = qMin(widest, screen.width());
    // A part of the next row shows when the list scrolls, so it is plain that there is more.
    const int height =
        qMin(rows * kRowHeight + 8 + (list_->count() > kVisibleRows ? kRowHeight / 2 : 0),
             screen.height());
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 3));
    if (at.y() + height > screen.bottom())
        at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height - 3);
    at.setX(qBound(screen.left(), at.x(), screen.right() - width));
    at.setY(qMax(screen.top(), at.y()));
    setGeometry(QRect(at, QSize(width, height)));
    show();
    list_->setFocus(Qt::PopupFocusReason);
    if (list_->currentItem())
        list_->scrollToItem(list_->currentItem(), QAbstractItemView::PositionAtCenter);
}

}  // namespace tarvex::ui
