#pragma once

#include <QFrame>
#include <QStringList>

class QListWidget;

namespace tarvex::ui {

// The drop-down list of a select field: one 48-pixel row per entry, a check mark at the current
// one (none when the current value is not among them), and a scroll bar when there are more rows
// than fit. Choosing a row closes the list.
class ChoicePopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kVisibleRows = 7;

    // `checked` is the index of the current entry, -1 for none.
    ChoicePopup(const QStringList& labels, int checked, QWidget* parent = nullptr);

    // Shows the list under (or, without room, over) the anchor, at least as wide as it.
    void popUpBelow(QWidget* anchor);

    QListWidget* list() const { return list_; }
    int checkedIndex() const { return checked_; }
    // Chooses an entry as a click would.
    void choose(int index);

signals:
    void chosen(int index);

private:
    QListWidget* list_;
    int checked_;
};

}  // namespace tarvex::ui
