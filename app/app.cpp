#include "app.h"

namespace tarvex {

TarvexApp::TarvexApp(WindowInstance& instance, QWidget* parent)
    : QFrame(parent), instance_(instance) {
    setObjectName(QStringLiteral("TarvexApp"));
    // The overlay and the main window's services arrive with the bootstrap; until then an empty
    // frame.
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace tarvex
