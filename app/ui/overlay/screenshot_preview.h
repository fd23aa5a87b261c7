#pragma once

#include <QByteArray>
#include <QFrame>

class QAbstractButton;
class QLabel;

namespace tarvex::ui {

class ClickableThumbnail;

// The attached screen capture: a thumbnail that opens it, a label with a small remove pill, and
// a note that it stays in the answers until removed.
class ScreenshotPreview : public QFrame {
    Q_OBJECT
public:
    explicit ScreenshotPreview(QWidget* parent = nullptr);

    void setPng(const QByteArray& png);
    QByteArray png() const { return png_; }
    void setTexts(const QString& openLabel, const QString& note);
    QAbstractButton* thumbnail() const;
    QAbstractButton* removeButton() const { return remove_; }

signals:
    void openRequested();
    void removeRequested();

private:
    QByteArray png_;
    ClickableThumbnail* thumbnail_;
    QLabel* openLabel_;
    QLabel* note_;
    QAbstractButton* remove_;
};

}  // namespace tarvex::ui
