#include "hotkeys_settings_window.h"

#include "app/localization/localization_service.h"
#include "app/preferences/hotkey_binding.h"
#include "app/ui/widgets/elided_label.h"
#include "app/ui/widgets/hid_usage_of_key.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/body_support.h"
#include "app/windowing/window_call_vocabulary.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

const QString kSaved = QStringLiteral("common.saved");
const QString kResetDone = QStringLiteral("common.resetDone");
const QString kErrorWithDetails = QStringLiteral("common.errorWithDetails");

// The result key for the main window's answer to a new combination; none means the detail line.
std::optional<QString> resultKeyFor(const Value& reply) {
    const QString code = reply.isString() ? reply.toString() : QString();
    if (code == QLatin1String(calls::kOk)) return kSaved;
    if (code == QLatin1String(calls::kDuplicate)) return QStringLiteral("hotkeys.error.duplicate");
    if (code == QLatin1String(calls::kNeedModifier))
        return QStringLiteral("hotkeys.error.needModifier");
    if (code == QLatin1String(calls::kReserved)) return QStringLiteral("hotkeys.error.reserved");
    return std::nullopt;
}

// Keys that only modify: pressing one is how the user starts holding it, not the combination.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

}  // namespace

HotkeysSettingsBody::HotkeysSettingsBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      title_(new QLabel),
      hint_(new QLabel),
      result_(new QLabel) {
    setFocusPolicy(Qt::StrongFocus);
    title_->setObjectName(QStringLiteral("BodyTitle"));
    hint_->setObjectName(QStringLiteral("MutedSmall"));
    result_->setObjectName(QStringLiteral("SaveStatus"));
    for (QLabel* label : {title_, hint_, result_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }

    auto* scroll = new ScrollColumn(12, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    QVBoxLayout* column = scroll->column();
    column->addWidget(title_);
    column->addWidget(hint_);
    for (HotkeyAction action : kAllHotkeyActions) {
        Row& r = rows_.at(std::size_t(action));
        r.name = new ElidedLabel;
        r.name->setObjectName(QStringLiteral("BoldText"));
        r.binding = new ElidedLabel;
        r.binding->setObjectName(QStringLiteral("HotkeyText"));
        // The frame draws the field; the label inside shortens what does not fit.
        auto* field = new QFrame;
        field->setObjectName(QStringLiteral("HotkeyField"));
        field->setFixedHeight(32);
        auto* fieldLayout = new QHBoxLayout(field);
        fieldLayout->setContentsMargins(10, 0, 10, 0);
        fieldLayout->addWidget(r.binding);
        r.record = new TinyActionButton(QStringLiteral("fiber_manual_record"), QString());
        r.reset = new TinyActionButton(QStringLiteral("restart_alt"), QString());
        for (TinyActionButton* b : {r.record, r.reset}) {
            // Clicks must not take the keys away from the recorder.
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        auto* block = new QVBoxLayout;
        block->setSpacing(5);
        block->addWidget(r.name);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(field, 1);
        line->addWidget(r.record);
        line->addWidget(r.reset);
        block->addLayout(line);
        column->addLayout(block);
        connect(r.record, &QAbstractButton::clicked, this,
                [this, action] { toggleRecording(action); });
        connect(r.reset, &QAbstractButton::clicked, this, [this, action] { reset(action); });
    }
    column->addWidget(result_);
    column->addStretch(1);
    result_->hide();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

void HotkeysSettingsBody::showState(const StateView& state) {
    state_ = state;
    redraw();
}

void HotkeysSettingsBody::redraw() {
    const LocalizationService* l = context().localization;
    title_->setText(uiText(l, "hotkeys.title"));
    hint_->setText(uiText(l, "hotkeys.hint"));
    for (HotkeyAction action : kAllHotkeyActions) {
        const Row& r = rows_.at(std::size_t(action));
        const QString name = hotkeyActionName(action);
        r.name->setFullText(l ? l->t(QStringLiteral("hotkeys.action.") + name) : name);
        const bool recording = recording_ == action;
        QString display;
        if (recording) {
            display = uiText(l, "hotkeys.recording.pressKeys");
        } else {
            display = state_.hotkeyDisplay(name);
            if (display.isEmpty()) display = QStringLiteral("-");
        }
        r.binding->setFullText(display);
        QWidget* field = r.binding->parentWidget();
        if (field->property("recording").toBool() != recording) {
            for (QWidget* w : {field, static_cast<QWidget*>(r.binding)}) {
                w->setProperty("recording", recording);
                w->style()->unpolish(w);
                w->style()->polish(w);
            }
        }
        r.record->setLabel(uiText(l, recording ? "common.cancel" : "hotkeys.recording.record"));
        r.record->setIconName(recording ? QStringLiteral("close")
                                        : QStringLiteral("fiber_manual_record"));
        r.record->setSelected(recording);
        r.reset->setLabel(uiText(l, "common.reset"));
    }
    result_->setText(resultText());
    result_->setVisible(resultKey_.has_value());
    const bool saved = resultIsSaved();
    if (result_->property("saved").toBool() != saved) {
        result_->setProperty("saved", saved);
        result_->style()->unpolish(result_);
        result_->style()->polish(result_);
    }
}

QString HotkeysSettingsBody::resultText() const {
    if (!resultKey_) return {};
    const LocalizationService* l = context().localization;
    if (*resultKey_ == kErrorWithDetails)
        return l ? l->tf(kErrorWithDetails, {resultDetail_.value_or(QString())}) : *resultKey_;
    return l ? l->t(*resultKey_) : *resultKey_;
}

bool HotkeysSettingsBody::resultIsSaved() const {
    return resultKey_ == kSaved;
}

void HotkeysSettingsBody::toggleRecording(HotkeyAction action) {
    resultKey_.reset();
    recording_ = recording_ == action ? std::nullopt : std::optional<HotkeyAction>(action);
    if (recording_) setFocus(Qt::OtherFocusReason);
    redraw();
}

bool HotkeysSettingsBody::event(QEvent* e) {
    // While recording, every key belongs to the recorder: Escape and Ctrl+W must not close the
    // window, and no other shortcut may fire.
    if (e->type() == QEvent::ShortcutOverride && recording_) {
        e->accept();
        return true;
    }
    return SubwindowBody::event(e);
}

void HotkeysSettingsBody::keyPressEvent(QKeyEvent* e) {
    if (!recording_) {
        e->ignore();
        return;
    }
    e->accept();
    if (e->isAutoRepeat()) return;
    if (e->key() == Qt::Key_Escape) {
        recording_.reset();
        redraw();
        return;
    }
    if (isModifierKey(e->key())) return;  // wait for the key the modifiers go with
    const qint64 usage = hidUsageOfKeyEvent(*e, QGuiApplication::platformName()).value_or(0);
    record(*recording_, usage, e->modifiers());
}

void HotkeysSettingsBody::keyReleaseEvent(QKeyEvent* e) {
    if (recording_)
        e->accept();
    else
        e->ignore();
}

void HotkeysSettingsBody::showEvent(QShowEvent* e) {
    SubwindowBody::showEvent(e);
    // After the frame has taken the focus for its own keys, so presses reach the recorder.
    QPointer<HotkeysSettingsBody> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
}

QCoro::Task<> HotkeysSettingsBody::record(HotkeyAction action, qint64 usage,
                                          Qt::KeyboardModifiers modifiers) {
    QPointer<HotkeysSettingsBody> self(this);
    HotkeyBinding binding;
    binding.usbHidUsage = usage;
    binding.ctrl = modifiers.testFlag(Qt::ControlModifier);
    binding.shift = modifiers.testFlag(Qt::ShiftModifier);
    binding.alt = modifiers.testFlag(Qt::AltModifier);
    binding.meta = modifiers.testFlag(Qt::MetaModifier);
    const std::optional<Value> reply =
        co_await attempt(context().calls.setHotkey(action, binding), "hotkeys");
    // A call the main window did not take shows nothing; the row keeps recording.
    if (!self || !reply) co_return;
    const std::optional<QString> key = resultKeyFor(*reply);
    self->resultKey_ = key.value_or(kErrorWithDetails);
    if (key)
        self->resultDetail_.reset();
    else
        self->resultDetail_ = calls::textArgument(*reply);
    self->recording_.reset();
    self->redraw();
}

QCoro::Task<> HotkeysSettingsBody::reset(HotkeyAction action) {
    QPointer<HotkeysSettingsBody> self(this);
    const std::optional<Value> reply =
        co_await attempt(context().calls.resetHotkey(action), "hotkeys");
    if (!self || !reply) co_return;
    if (reply->isString() && reply->toString() == QLatin1String(calls::kOk)) {
        self->resultKey_ = kResetDone;
        self->resultDetail_.reset();
    } else {
        self->resultKey_ = kErrorWithDetails;
        self->resultDetail_ = calls::textArgument(*reply);
    }
    self->redraw();
}

}  // namespace tarvex::ui
