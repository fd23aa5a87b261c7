#pragma once

#include <QFrame>

#include <vector>

class QLabel;
class QHBoxLayout;

namespace tarvex::ui {

// A rounded panel with a bold title, a wrapped text and, when there are any, its actions
// right-aligned below.
class Notice : public QFrame {
    Q_OBJECT
public:
    Notice(QString title, QString text, std::vector<QWidget*> actions = {},
           QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setText(const QString& text);
    QString title() const;
    QString text() const;

private:
    QLabel* title_;
    QLabel* text_;
};

}  // namespace tarvex::ui
