#include "subwindow_app.h"

namespace tarvex {

TarvexSubWindowApp::TarvexSubWindowApp(WindowInstance& instance, WindowArgs args, QWidget* parent)
    : QFrame(parent), instance_(instance), args_(std::move(args)) {
    setObjectName(QStringLiteral("TarvexSubWindowApp"));
    // The subwindow host arrives later; until then an empty frame.
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace tarvex
