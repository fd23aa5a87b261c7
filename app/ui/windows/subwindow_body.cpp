#include "subwindow_body.h"

namespace tarvex::ui {

SubwindowBody::SubwindowBody(SubwindowBodyContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {}

SubwindowBody::~SubwindowBody() = default;

}  // namespace tarvex::ui
