#pragma once

#include <QColor>
#include <QWidget>

namespace tarvex {

// The top-level widget of one window instance. Paints the tinted backdrop when
// the platform has no native one; the root of the screen tree goes inside.
class InstanceWindow : public QWidget {
    Q_OBJECT
public:
    // Properties of the content widget that shape the tinted backdrop: an inset from the window's
    // edges (QMargins, or an int for all four) and a corner radius (double).
    static constexpr const char* kBackdropInsetProperty = "tarvexBackdropInset";
    static constexpr const char* kBackdropRadiusProperty = "tarvexBackdropRadius";

    explicit InstanceWindow(QWidget* parent = nullptr);

    void setBackdropTint(QColor tint) {
        tint_ = tint;
        update();
    }
    QColor backdropTint() const { return tint_; }
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_ = Qt::transparent;
    QWidget* content_ = nullptr;
};

}  // namespace tarvex
