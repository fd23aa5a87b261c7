#include "tarvex_app.h"

#include "app/main_window_bootstrap.h"
#include "app/service_graph.h"

namespace tarvex {

TarvexApp::TarvexApp(WindowInstance& instance, QWidget* parent)
    : QFrame(parent),
      instance_(instance),
      graph_(std::make_unique<ServiceGraph>(instance)),
      bootstrap_(std::make_unique<MainWindowBootstrap>(*graph_)) {
    setObjectName(QStringLiteral("TarvexApp"));
    // The overlay comes with the screens; until then an empty frame.
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    bootstrap_->start();
}

TarvexApp::~TarvexApp() {
    // The bootstrap stops what it started before the services go.
    bootstrap_.reset();
    graph_.reset();
}

}  // namespace tarvex
