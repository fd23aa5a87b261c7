#include "scroll_column.h"

#include <QVBoxLayout>

namespace tarvex::ui {

ScrollColumn::ScrollColumn(int spacing, QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_)) {
    setObjectName(QStringLiteral("ScrollColumn"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("ScrollColumnContent"));
    // Room at the right for the slim scroll bar, so it never covers a control's edge.
    column_->setContentsMargins(0, 0, 6, 2);
    column_->setSpacing(spacing);
    setWidget(content_);
}

}  // namespace tarvex::ui
