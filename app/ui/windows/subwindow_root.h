#pragma once

#include "app/platform/multi_window/multi_window_facility.h"
#include "app/ui/windows/subwindow_body_factory.h"
#include "app/windowing/subwindow_host.h"
#include "app/windowing/window_args.h"

#include <QParallelAnimationGroup>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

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

// The root of every subwindow: the common frame (title row and the kind's screen on one glass
// card) and its show/hide animation. The calls between windows are its host's; the root shows
// the host's state and plays what the host asks for.
class SubwindowRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpacityMs = 150;
    static constexpr int kScaleMs = 170;
    static constexpr qreal kHiddenScale = 0.985;
    static constexpr int kInnerMargin = 12;
    static constexpr int kBodyGap = 10;

    SubwindowRoot(SubwindowServices services, WindowArgs args, QWidget* parent = nullptr);
    ~SubwindowRoot() override;

    // The host's start-up (controller, move listener, method handler, title, first state).
    QCoro::Task<> init();
    // Hides this window and tells the main window.
    QCoro::Task<> hideThis();

    SubwindowHost& host() { return host_; }
    const SubwindowHost& host() const { return host_; }
    bool isShownPose() const { return shown_; }
    qreal cardOpacity() const { return opacity_; }
    qreal cardScale() const { return scale_; }
    const WindowArgs& windowArgs() const { return host_.windowArgs(); }
    bool hasMainWindow() const { return host_.hasMainWindow(); }
    SubwindowTitleRow* titleRow() const { return titleRow_; }
    SubwindowBody* body() const { return body_; }
    std::optional<WindowController> controller() const { return host_.controller(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void setShownPose(bool shown, bool animate);
    void playShowAnimation();
    void placeCard();

    LocalizationService* localization_;
    SubwindowHost host_;
    bool shown_ = true;
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;

    theme::GlassCard* card_;
    SubwindowTitleRow* titleRow_;
    SubwindowBody* body_;
    QParallelAnimationGroup showAnimation_;
};

}  // namespace tarvex::ui
