#pragma once

#include <QAbstractButton>

namespace tarvex::ui {

// A small, fully rounded choice pill with a thin border and a 12-pixel label; the selected one
// has a light grey fill.
class SegBtn : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit SegBtn(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    bool selected_ = false;
};

}  // namespace tarvex::ui
