#pragma once

#include "app/localization/app_language.h"
#include "app/platform/channels/value.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/ui/windows/subwindow_body_factory.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/window_args.h"

#include <QParallelAnimationGroup>
#include <QWidget>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tarvex {
class LocalizationService;
class WindowManager;
}  // namespace tarvex

namespace tarvex::theme {
class GlassCard;
}

namespace tarvex::ui {

class SubwindowTitleRow;

// What a subwindow's root works with; all of it belongs to the window's instance.
struct SubwindowServices {
    LocalizationService* localization = nullptr;
    WindowManager* window = nullptr;
    MultiWindowFacility* facility = nullptr;
    // This window's own id in the facility.
    std::optional<WindowId> ownId;
    // The kind's screen; `bodyFor` when empty.
    SubwindowBodyFactory makeBody;
};

// The root of every subwindow: it keeps the latest state the main window pushed, draws the common
// frame (title row and the kind's screen on one glass card), carries out the main window's window
// commands and reports hiding and moves back. Every failure here is dropped: a call that cannot be
// made is skipped, a command that cannot be carried out still answers "ok", a state that cannot be
// read leaves the previous one on screen.
class SubwindowRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpacityMs = 150;
    static constexpr int kScaleMs = 170;
    static constexpr qreal kHiddenScale = 0.985;
    static constexpr int kInnerMargin = 12;
    static constexpr int kBodyGap = 10;
    // How many of the main window's latest placements a late move report is checked against.
    static constexpr std::size_t kPlacementsKept = 16;

    SubwindowRoot(SubwindowServices services, WindowArgs args, QWidget* parent = nullptr);
    ~SubwindowRoot() override;

    // The start-up: controller, move listener, method handler, title, first state.
    QCoro::Task<> init();
    // The main window's commands, answered as the vocabulary says.
    QCoro::Task<Value> handleCall(QString method, Value argument);
    // Hides this window and tells the main window.
    QCoro::Task<> hideThis();

    const nlohmann::ordered_json& stateMap() const { return stateMap_; }
    bool isShownPose() const { return shown_; }
    qreal cardOpacity() const { return opacity_; }
    qreal cardScale() const { return scale_; }
    const WindowArgs& windowArgs() const { return args_; }
    bool hasMainWindow() const { return calls_.hasMainWindow(); }
    SubwindowTitleRow* titleRow() const { return titleRow_; }
    SubwindowBody* body() const { return body_; }
    std::optional<WindowController> controller() const { return controller_; }

signals:
    // After the state was replaced by a snapshot.
    void stateReplaced();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    bool replaceState(const QString& json);
    void setShownPose(bool shown, bool animate);
    void placeCard();
    void onWindowEvent(int event);
    QCoro::Task<> reportMove();
    QCoro::Task<> callMain(QCoro::Task<Value> call);
    QCoro::Task<> chooseLanguage(AppLanguage language);

    SubwindowServices services_;
    WindowArgs args_;
    MainWindowCalls calls_;
    std::optional<WindowController> controller_;
    nlohmann::ordered_json stateMap_ = nlohmann::ordered_json::object();
    bool shown_ = true;
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
    bool listening_ = false;
    // Positions the main window gave this window since the user last moved it.
    std::vector<QPoint> placedAt_;

    theme::GlassCard* card_;
    SubwindowTitleRow* titleRow_;
    SubwindowBody* body_;
    QParallelAnimationGroup showAnimation_;
};

}  // namespace tarvex::ui
