#include "flow_layout.h"

#include <QWidget>

namespace tarvex::ui {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, Qt::Alignment rowAlignment,
                       QWidget* parent)
    : QLayout(parent),
      hSpacing_(horizontalSpacing),
      vSpacing_(verticalSpacing),
      rowAlignment_(rowAlignment) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (width > 0) width += hSpacing_;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int index = 0;
    while (index < items_.size()) {
        // Collect one row.
        int rowWidth = 0;
        int rowHeight = 0;
        int end = index;
        while (end < items_.size()) {
            const QLayoutItem* item = items_[end];
            if (item->isEmpty()) {
                ++end;
                continue;
            }
            const int w = qMin(item->sizeHint().width(), area.width());
            const int next = rowWidth == 0 ? w : rowWidth + hSpacing_ + w;
            if (rowWidth > 0 && next > area.width()) break;
            rowWidth = next;
            rowHeight = qMax(rowHeight, item->sizeHint().height());
            ++end;
        }
        if (apply) {
            int x = (rowAlignment_ & Qt::AlignRight) ? area.right() + 1 - rowWidth : area.x();
            for (int i = index; i < end; ++i) {
                QLayoutItem* item = items_[i];
                if (item->isEmpty()) continue;
                const int w = qMin(item->sizeHint().width(), area.width());
                item->setGeometry(QRect(x, y, w, item->sizeHint().height()));
                x += w + hSpacing_;
            }
        }
        y += rowHeight + vSpacing_;
        index = end;
    }
    const int used = y - area.y() - (items_.isEmpty() ? 0 : vSpacing_);
    const QMargins m = contentsMargins();
    return qMax(0, used) + m.top() + m.bottom();
}

}  // namespace tarvex::ui
