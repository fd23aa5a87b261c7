#pragma once

#include <QFrame>

class QAbstractButton;
class QVBoxLayout;

namespace tarvex::ui {

class RevealBox;

// A rounded panel whose header (22 pixels) shows its title in upper case and an arrow, up while
// open and down while closed. A tap on the header asks for the other state (`toggleRequested`);
// the screen keeps the flag and sets it back with setOpen, which shows or hides the content with
// a 150 ms fade and size change.
class ExpandableSettingsBlock : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRevealMs = 150;

    explicit ExpandableSettingsBlock(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString shownTitle() const;
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    QVBoxLayout* content() const { return content_; }
    QAbstractButton* header() const { return header_; }
    RevealBox* reveal() const { return reveal_; }

signals:
    void toggleRequested();

private:
    QAbstractButton* header_;
    QVBoxLayout* content_;
    RevealBox* reveal_;
    bool open_ = false;
};

}  // namespace tarvex::ui
