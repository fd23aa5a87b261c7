#pragma once

#include "app/preferences/tts_voices.h"

#include <QAbstractListModel>
#include <QListView>

class QLineEdit;
class QSortFilterProxyModel;

namespace tarvex::ui {

// The synthesiser's voices of one gender as list rows: label, id, and which one is chosen.
class TtsVoiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    static constexpr int kChosenRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void setVoices(const TtsVoiceList& voices);
    // Moving the choice repaints the two rows concerned.
    void setChosenId(const QString& id);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int chosenRow() const;

    // "Anna (ru-RU)", the one part there is, or "—".
    static QString voiceLabel(const TtsVoice& voice);

private:
    struct Row {
        QString label;
        QString id;
    };
    std::vector<Row> rows_;
    QString chosenId_;
};

// The voice list: a model-backed view, so thousands of voices cost one row's painting each on
// screen and nothing more; a filter field above it narrows a long list as the user types.
class VoiceListPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kVisibleRows = 7;
    // With the filter above it the list shows fewer rows, so that the sliders below stay in view
    // in the window as it opens; the filter is the quicker way through a long list anyway.
    static constexpr int kVisibleRowsWithFilter = 5;
    // Lists longer than this get the filter field.
    static constexpr int kFilterFrom = 8;

    explicit VoiceListPanel(QWidget* parent = nullptr);

    void setVoices(const TtsVoiceList& voices);
    void setChosenId(const QString& id);
    TtsVoiceListModel* model() const { return model_; }
    QListView* view() const { return view_; }
    QLineEdit* filter() const { return filter_; }
    // The rows as the view lists them, after the filter.
    int shownRows() const;

signals:
    void voiceChosen(const QString& id);

private:
    void fitHeight();
    void scrollToChoice();

    TtsVoiceListModel* model_;
    QSortFilterProxyModel* proxy_;
    QLineEdit* filter_;
    QListView* view_;
};

}  // namespace tarvex::ui
