#pragma once

#include "app/session/conversation.h"
#include "app/ui/windows/subwindow_body.h"

#include <optional>
#include <vector>

class QLabel;
class QListWidget;

namespace tarvex::ui {

class SubwindowBox;
class TinyActionButton;

// The history window: on the left the whole transcript of the running interview, or the last
// dictation, in a box that follows the end as the text grows; on the right the conversations kept
// on this machine (date, duration, first question), newest first. One can be opened and read,
// copied as text, exported as a Markdown file or deleted; the list and the switch come with the
// pushed state, an opened conversation as the reply of its call.
class HistoryBody : public SubwindowBody {
    Q_OBJECT
public:
    static constexpr double kTextSize = 12.5;

    explicit HistoryBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    QString title() const;
    SubwindowBox* box() const { return box_; }
    QListWidget* pastList() const { return list_; }
    QLabel* pastNotice() const { return notice_; }
    QLabel* actionStatus() const { return status_; }
    SubwindowBox* openedBox() const { return opened_; }
    TinyActionButton* openButton() const { return open_; }
    TinyActionButton* copyButton() const { return copy_; }
    TinyActionButton* exportButton() const { return export_; }
    TinyActionButton* deleteButton() const { return delete_; }
    // The conversation shown on the right, once its call has answered.
    const std::optional<Conversation>& openedConversation() const { return openedConversation_; }

    // One row of the list: "2026-03-04 10:15 · 12:35 · Why Qt?".
    static QString rowText(const ConversationSummary& summary, const QString& noQuestion);

private:
    // The exported and copied forms' words in this window's language.
    ConversationLabels labels() const;
    std::optional<qint64> selectedId() const;
    void rebuildList(const std::vector<ConversationSummary>& summaries);
    void updateButtons();
    void showOpened();
    // The line under the buttons; hidden while empty.
    void setStatus(const QString& text);
    QCoro::Task<> openSelected();
    void copyOpened();
    void exportOpened();
    QCoro::Task<> deleteSelected();

    QLabel* title_;
    SubwindowBox* box_;
    QLabel* pastTitle_;
    QLabel* notice_;
    QListWidget* list_;
    TinyActionButton* open_;
    TinyActionButton* copy_;
    TinyActionButton* export_;
    TinyActionButton* delete_;
    QLabel* status_;
    SubwindowBox* opened_;
    std::vector<ConversationSummary> summaries_;
    std::optional<Conversation> openedConversation_;
};

}  // namespace tarvex::ui
