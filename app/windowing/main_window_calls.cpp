#include "main_window_calls.h"

#include "app/preferences/hotkey_action.h"
#include "app/preferences/hotkey_binding.h"
#include "app/preferences/tts_gender.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/windowing/window_args.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

Value valueFromJson(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::ordered_json::value_t::boolean:
            return Value(json.get<bool>());
        case nlohmann::ordered_json::value_t::number_integer:
            return Value(json.get<std::int64_t>());
        case nlohmann::ordered_json::value_t::number_unsigned:
            return Value(std::int64_t(json.get<std::uint64_t>()));
        case nlohmann::ordered_json::value_t::number_float:
            return Value(json.get<double>());
        case nlohmann::ordered_json::value_t::string:
            return Value(QString::fromStdString(json.get<std::string>()));
        case nlohmann::ordered_json::value_t::array: {
            ValueList list;
            for (const auto& item : json) list.push_back(valueFromJson(item));
            return Value(std::move(list));
        }
        case nlohmann::ordered_json::value_t::object: {
            ValueMap map;
            for (const auto& [key, item] : json.items())
                map.insert(QString::fromStdString(key), valueFromJson(item));
            return Value(std::move(map));
        }
        default:
            return Value();
    }
}

nlohmann::ordered_json jsonFromValue(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Bool:
            return value.toBool();
        case Value::Type::Int32:
        case Value::Type::Int64:
            return value.toInt64();
        case Value::Type::Double:
            return value.toDouble();
        case Value::Type::String:
            return value.toString().toStdString();
        case Value::Type::Bytes:
            return value.toBytes().toBase64().toStdString();
        case Value::Type::List: {
            auto list = nlohmann::ordered_json::array();
            for (const Value& item : value.toList()) list.push_back(jsonFromValue(item));
            return list;
        }
        case Value::Type::Map: {
            auto object = nlohmann::ordered_json::object();
            for (const auto& [key, item] : value.toMap())
                object[key.toStdString()] = jsonFromValue(item);
            return object;
        }
    }
    return nullptr;
}

MainWindowCalls::MainWindowCalls(MultiWindowFacility* facility,
                                 std::optional<WindowId> mainWindowId)
    : facility_(facility), mainWindowId_(mainWindowId) {}

QCoro::Task<Value> MainWindowCalls::call(const char* method, Value argument) const {
    if (!hasMainWindow()) co_return Value();
    co_return co_await facility_->invokeMethod(*mainWindowId_, QString::fromLatin1(method),
                                               std::move(argument));
}

QCoro::Task<Value> MainWindowCalls::getState() const {
    return call(calls::kGetState);
}
QCoro::Task<Value> MainWindowCalls::setAppMode(QString mode) const {
    return call(calls::kSetAppMode, mode);
}
QCoro::Task<Value> MainWindowCalls::setLanguage(QString language) const {
    return call(calls::kSetLanguage, language);
}
QCoro::Task<Value> MainWindowCalls::setModel(QString model) const {
    return call(calls::kSetModel, model);
}
QCoro::Task<Value> MainWindowCalls::setSttModel(QString model) const {
    return call(calls::kSetSttModel, model);
}
QCoro::Task<Value> MainWindowCalls::setSystemAudioEnabled(bool enabled) const {
    return call(calls::kSetSystemAudioEnabled, enabled);
}
QCoro::Task<Value> MainWindowCalls::openVoiceSettings() const {
    return call(calls::kOpenVoiceSettings);
}
QCoro::Task<Value> MainWindowCalls::openHotkeysSettings() const {
    return call(calls::kOpenHotkeysSettings);
}
QCoro::Task<Value> MainWindowCalls::openTtsSettings() const {
    return call(calls::kOpenTtsSettings);
}
QCoro::Task<Value> MainWindowCalls::closeTtsSettings() const {
    return call(calls::kCloseTtsSettings);
}
QCoro::Task<Value> MainWindowCalls::openPermissionSettings(QString section) const {
    if (section == QLatin1String("microphone")) return call(calls::kPermissionsMicrophone);
    if (section == QLatin1String("screen_recording"))
        return call(calls::kPermissionsScreenRecording);
    return call(calls::kPermissionsAccessibility);
}
QCoro::Task<Value> MainWindowCalls::refreshVoices() const {
    return call(calls::kTtsRefreshVoices);
}
QCoro::Task<Value> MainWindowCalls::setTtsEnabled(bool enabled) const {
    return call(calls::kTtsSetEnabled, enabled);
}
QCoro::Task<Value> MainWindowCalls::setTtsGender(TtsGender gender) const {
    return call(calls::kTtsSetGender, ttsGenderName(gender));
}
QCoro::Task<Value> MainWindowCalls::setTtsVoice(TtsGender gender, QString voiceId) const {
    return call(calls::kTtsSetVoice, ValueMap{{QStringLiteral("gender"), ttsGenderName(gender)},
                                              {QStringLiteral("voiceId"), voiceId}});
}
QCoro::Task<Value> MainWindowCalls::setTtsRate(double rate) const {
    return call(calls::kTtsSetRate, rate);
}
QCoro::Task<Value> MainWindowCalls::setTtsVolume(double volume) const {
    return call(calls::kTtsSetVolume, volume);
}
QCoro::Task<Value> MainWindowCalls::stopSpeech() const {
    return call(calls::kTtsStop);
}
QCoro::Task<Value> MainWindowCalls::attachResumePdfPath(QString path) const {
    return call(calls::kAttachResumePdfPath, path);
}
QCoro::Task<Value> MainWindowCalls::attachResumePdfBytes(QString name, QByteArray bytes) const {
    return call(calls::kAttachResumePdfBytes,
                ValueMap{{QStringLiteral("name"), name}, {QStringLiteral("bytes"), bytes}});
}
QCoro::Task<Value> MainWindowCalls::clearResume() const {
    return call(calls::kClearResume);
}
QCoro::Task<Value> MainWindowCalls::attachJobUrl(QString url) const {
    return call(calls::kAttachJobUrl, url);
}
QCoro::Task<Value> MainWindowCalls::clearJob() const {
    return call(calls::kClearJob);
}
QCoro::Task<Value> MainWindowCalls::reportMoved(WindowKind kind, double x, double y) const {
    return call(calls::kSubwindowMoved, ValueMap{{QStringLiteral("kind"), windowKindName(kind)},
                                                 {QStringLiteral("x"), x},
                                                 {QStringLiteral("y"), y}});
}
QCoro::Task<Value> MainWindowCalls::reportHidden(WindowKind kind) const {
    return call(calls::kSubwindowHidden, ValueMap{{QStringLiteral("kind"), windowKindName(kind)}});
}
QCoro::Task<Value> MainWindowCalls::applyVoiceSettings(
    const VoiceSettingsSnapshot& settings) const {
    return call(calls::kVoiceApply, valueFromJson(settings.toJson()));
}
QCoro::Task<Value> MainWindowCalls::openLogin() const {
    return call(calls::kAuthOpenLogin);
}
QCoro::Task<Value> MainWindowCalls::signOut() const {
    return call(calls::kAuthSignOut);
}
QCoro::Task<Value> MainWindowCalls::setUiLanguage(QString languageName) const {
    return call(calls::kUiLanguageSet, languageName);
}
QCoro::Task<Value> MainWindowCalls::setHotkey(HotkeyAction action,
                                              const HotkeyBinding& binding) const {
    Value argument = valueFromJson(binding.toJson());
    ValueMap map{{QStringLiteral("action"), hotkeyActionName(action)}};
    for (const auto& [key, value] : argument.toMap()) map.insert(key, value);
    return call(calls::kHotkeysSet, std::move(map));
}
QCoro::Task<Value> MainWindowCalls::resetHotkey(HotkeyAction action) const {
    return call(calls::kHotkeysReset, hotkeyActionName(action));
}
QCoro::Task<Value> MainWindowCalls::openConversation(qint64 id) const {
    return call(calls::kConversationsOpen, Value(std::int64_t(id)));
}
QCoro::Task<Value> MainWindowCalls::deleteConversation(qint64 id) const {
    return call(calls::kConversationsDelete, Value(std::int64_t(id)));
}
QCoro::Task<Value> MainWindowCalls::deleteAllConversations() const {
    return call(calls::kConversationsDeleteAll);
}
QCoro::Task<Value> MainWindowCalls::setKeepConversations(bool keep) const {
    return call(calls::kConversationsSetKeeping, keep);
}

}  // namespace tarvex
