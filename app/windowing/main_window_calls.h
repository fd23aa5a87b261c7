#pragma once

#include "app/platform/channels/value.h"
#include "app/platform/multi_window/multi_window_facility.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvex {

struct HotkeyBinding;
class VoiceSettingsSnapshot;
enum class HotkeyAction;
enum class TtsGender;
enum class WindowKind;

// A subwindow's typed calls to its main window. Every operation returns the main window's result
// (a result code, the state text, or nothing for a method it does not know). Without a main
// window id nothing is sent and the result is nothing. A call the main window cannot take (no
// such window, no handler yet) throws MultiWindowError; each screen decides whether it catches.
class MainWindowCalls {
public:
    MainWindowCalls(MultiWindowFacility* facility, std::optional<WindowId> mainWindowId);

    bool hasMainWindow() const { return facility_ && mainWindowId_.has_value(); }

    QCoro::Task<Value> getState() const;
    QCoro::Task<Value> setAppMode(QString mode) const;
    QCoro::Task<Value> setLanguage(QString language) const;
    QCoro::Task<Value> setModel(QString model) const;
    QCoro::Task<Value> setSttModel(QString model) const;
    QCoro::Task<Value> setSystemAudioEnabled(bool enabled) const;
    QCoro::Task<Value> openVoiceSettings() const;
    QCoro::Task<Value> openHotkeysSettings() const;
    QCoro::Task<Value> openTtsSettings() const;
    QCoro::Task<Value> closeTtsSettings() const;
    // "microphone", "screen_recording" or "accessibility".
    QCoro::Task<Value> openPermissionSettings(QString section) const;
    QCoro::Task<Value> refreshVoices() const;
    QCoro::Task<Value> setTtsEnabled(bool enabled) const;
    QCoro::Task<Value> setTtsGender(TtsGender gender) const;
    QCoro::Task<Value> setTtsVoice(TtsGender gender, QString voiceId) const;
    QCoro::Task<Value> setTtsRate(double rate) const;
    QCoro::Task<Value> setTtsVolume(double volume) const;
    QCoro::Task<Value> stopSpeech() const;
    QCoro::Task<Value> attachResumePdfPath(QString path) const;
    QCoro::Task<Value> attachResumePdfBytes(QString name, QByteArray bytes) const;
    QCoro::Task<Value> clearResume() const;
    QCoro::Task<Value> attachJobUrl(QString url) const;
    QCoro::Task<Value> clearJob() const;
    QCoro::Task<Value> reportMoved(WindowKind kind, double x, double y) const;
    QCoro::Task<Value> reportHidden(WindowKind kind) const;
    QCoro::Task<Value> applyVoiceSettings(const VoiceSettingsSnapshot& settings) const;
    QCoro::Task<Value> openLogin() const;
    QCoro::Task<Value> signOut() const;
    QCoro::Task<Value> setUiLanguage(QString languageName) const;
    QCoro::Task<Value> setHotkey(HotkeyAction action, const HotkeyBinding& binding) const;
    QCoro::Task<Value> resetHotkey(HotkeyAction action) const;
    QCoro::Task<Value> openConversation(qint64 id) const;
    QCoro::Task<Value> deleteConversation(qint64 id) const;
    QCoro::Task<Value> deleteAllConversations() const;
    QCoro::Task<Value> setKeepConversations(bool keep) const;

private:
    QCoro::Task<Value> call(const char* method, Value argument = {}) const;

    QPointer<MultiWindowFacility> facility_;
    std::optional<WindowId> mainWindowId_;
};

// A JSON value (object, array, scalar) as a call value: objects become maps, arrays lists.
Value valueFromJson(const nlohmann::ordered_json& json);
// A call value as JSON: maps become objects, bytes standard Base64 text.
nlohmann::ordered_json jsonFromValue(const Value& value);

}  // namespace tarvex
