#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace tarvex::ui {

class ElidedLabel;

// A rounded panel of the settings screens: its title in small bold muted text, an optional
// status at the right of the title, and its content below.
class SettingsGlassSection : public QFrame {
    Q_OBJECT
public:
    explicit SettingsGlassSection(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Empty hides it.
    void setTrailingStatus(const QString& status);
    QString trailingStatus() const;
    QVBoxLayout* content() const { return content_; }

private:
    ElidedLabel* title_;
    QLabel* status_;
    QVBoxLayout* content_;
};

}  // namespace tarvex::ui
