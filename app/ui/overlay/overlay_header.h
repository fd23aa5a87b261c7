#pragma once

#include <QWidget>

class QLabel;

namespace tarvex::ui {

class HoverIconButton;
class StatusDot;

// The overlay's top row: the activity light and the title at the left, the close button at the
// right and the settings button in the middle, above the row. Pressing anywhere else on the row
// and moving drags the window.
class Header : public QWidget {
    Q_OBJECT
public:
    explicit Header(QWidget* parent = nullptr);

    void setActive(bool active);
    void setTexts(const QString& title, const QString& closeTooltip,
                  const QString& settingsTooltip);

    StatusDot* statusDot() const { return dot_; }
    HoverIconButton* closeButton() const { return close_; }
    HoverIconButton* settingsButton() const { return settings_; }
    QString title() const;

signals:
    void settingsRequested();
    void closeRequested();
    void dragRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    StatusDot* dot_;
    QLabel* title_;
    HoverIconButton* close_;
    HoverIconButton* settings_;
};

}  // namespace tarvex::ui
