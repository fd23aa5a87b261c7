#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tarvex::ui {

// A small turning arc that says "working"; it turns only while it is shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size = 14, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    qreal angle_ = 0.0;
    QVariantAnimation turn_;
};

}  // namespace tarvex::ui
