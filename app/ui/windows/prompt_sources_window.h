#pragma once

#include "app/ui/windows/subwindow_body.h"

class QLabel;
class QLineEdit;

namespace tarvex::ui {

class BusySpinner;
class SubwindowBox;
class TinyActionButton;

// The prompt sources window: a résumé attached as a PDF file and a job posting by its URL, with
// their sizes, an activity line while the main window fetches, and its error. The URL field
// follows the main window's value, except while the user's own edit has not yet come back in a
// pushed state.
class PromptSourcesBody : public SubwindowBody {
    Q_OBJECT
public:
    explicit PromptSourcesBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    // Lets the user pick a PDF and sends its bytes, or its path when the bytes are missing.
    QCoro::Task<> pickAndAttachResumePdf();
    bool urlEdited() const { return urlEdited_; }

    QLabel* resumeCount() const { return resumeCount_; }
    SubwindowBox* resumeBox() const { return resumeBox_; }
    TinyActionButton* choosePdfButton() const { return choosePdf_; }
    TinyActionButton* clearResumeButton() const { return clearResume_; }
    QLabel* jobCount() const { return jobCount_; }
    QLineEdit* urlField() const { return url_; }
    TinyActionButton* analyzeButton() const { return analyze_; }
    TinyActionButton* clearJobButton() const { return clearJob_; }
    QWidget* activityRow() const { return activity_; }
    QLabel* activityText() const { return activityText_; }
    BusySpinner* activitySpinner() const { return spinner_; }
    QLabel* errorLine() const { return error_; }

private:
    void syncFromSnapshot(const QString& jobUrl);
    QCoro::Task<> attachUrl();
    void send(QCoro::Task<Value> call);

    bool urlEdited_ = false;

    QLabel* title_;
    QLabel* note_;
    QLabel* resumeTitle_;
    QLabel* resumeCount_;
    SubwindowBox* resumeBox_;
    TinyActionButton* choosePdf_;
    TinyActionButton* clearResume_;
    QLabel* jobTitle_;
    QLabel* jobCount_;
    QLineEdit* url_;
    TinyActionButton* analyze_;
    TinyActionButton* clearJob_;
    QWidget* activity_;
    BusySpinner* spinner_;
    QLabel* activityText_;
    QLabel* error_;
};

}  // namespace tarvex::ui
