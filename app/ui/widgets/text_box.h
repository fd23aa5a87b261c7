#pragma once

#include <QFrame>

class QLabel;
class QScrollArea;

namespace tarvex::ui {

// A rounded panel that shows a text, trimmed, as selectable wrapped text and scrolls vertically
// when it is long; with nothing to show it shows the placeholder in a muted tone.
class Box : public QFrame {
    Q_OBJECT
public:
    explicit Box(QString placeholder, QWidget* parent = nullptr);

    // False when the text shown did not change.
    bool setText(const QString& text);
    // What the panel shows: the trimmed text, or the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const { return showsPlaceholder_; }
    void setPlaceholder(const QString& placeholder);
    QScrollArea* scrollArea() const { return scroll_; }
    void scrollToEnd();

private:
    void refresh();

    QString placeholder_;
    QString text_;
    bool showsPlaceholder_ = true;
    QScrollArea* scroll_;
    QLabel* label_;
};

// A Box of fixed height 210 with "…" as its placeholder.
class FixedBox : public Box {
    Q_OBJECT
public:
    static constexpr int kHeight = 210;
    explicit FixedBox(QWidget* parent = nullptr);
};

}  // namespace tarvex::ui
