#pragma once

#include <QLabel>

namespace tarvex::ui {

// A one-line label that shortens its text with an ellipsis instead of clipping it, and shows the
// whole text as a tooltip when it had to shorten it.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString fullText_;
};

}  // namespace tarvex::ui
