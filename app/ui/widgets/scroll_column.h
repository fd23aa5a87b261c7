#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace tarvex::ui {

// A transparent, vertically scrolling column: the screens put their blocks in `column()`, and
// what does not fit scrolls instead of being squeezed or cut.
class ScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollColumn(int spacing, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace tarvex::ui
