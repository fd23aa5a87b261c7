#pragma once

#include <QFrame>
#include <QPropertyAnimation>

class QPlainTextEdit;

namespace tarvex::ui {

// The subwindows' text panel: a rounded, slightly translucent frame holding its text as
// selectable, wrapped text that scrolls vertically, at a chosen size. With auto-scroll it jumps
// to the end when first shown and glides there (180 ms) whenever it gets a different text; a text
// it already shows leaves the user's position alone.
class SubwindowBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 180;

    SubwindowBox(double fontSize, bool autoScroll, QWidget* parent = nullptr);

    // Shows the text as given; `placeholder` draws it muted. False when nothing changed.
    bool setText(const QString& text, bool placeholder = false);
    QString text() const { return text_; }
    bool showsPlaceholder() const { return placeholder_; }

    void setFontSize(double size);
    double fontSize() const { return fontSize_; }

    QPlainTextEdit* view() const { return view_; }
    bool isScrolling() const { return scroll_.state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleScrollToEnd(bool jump);
    void scrollToEnd(bool jump);
    void applyLook();

    double fontSize_;
    bool autoScroll_;
    bool everShown_ = false;
    bool placeholder_ = false;
    QString text_;
    QPlainTextEdit* view_;
    QPropertyAnimation scroll_;
};

}  // namespace tarvex::ui
