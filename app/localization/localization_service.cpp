#include "localization_service.h"

#include "app/platform/preferences/preferences_store.h"
#include "app/support/log_categories.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <exception>

namespace tarvex {

namespace {

// Deprecated two-letter codes of the IANA language subtag registry and their
// preferred values; older systems still report them.
struct DeprecatedCode {
    QLatin1String deprecated;
    QLatin1String preferred;
};
constexpr DeprecatedCode kDeprecatedCodes[] = {
    {QLatin1String("in"), QLatin1String("id")},  // Indonesian
    {QLatin1String("iw"), QLatin1String("he")},  // Hebrew
    {QLatin1String("ji"), QLatin1String("yi")},  // Yiddish
    {QLatin1String("jw"), QLatin1String("jv")},  // Javanese
    {QLatin1String("mo"), QLatin1String("ro")},  // Moldavian, now Romanian
};

}  // namespace

LocalizationService::LocalizationService(std::shared_ptr<PreferencesStore> preferences,
                                         SystemLocaleSource systemLocale,
                                         TranslationCatalogue catalogue, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      systemLocale_(std::move(systemLocale)),
      catalogue_(catalogue) {}

QString LocalizationService::systemUiLocaleName() {
    const QLocale system = QLocale::system();
    const QStringList preferred = system.uiLanguages();
    return preferred.isEmpty() ? system.name() : preferred.first();
}

QString LocalizationService::canonicalLanguageCode(const QString& localeName) {
    // The language subtag ends at the region or script ("-", "_"), or at a
    // POSIX encoding or modifier (".UTF-8", "@euro").
    const QString trimmed = localeName.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !QStringView(u"-_.@").contains(trimmed.at(end))) ++end;
    const QString code = trimmed.left(end).toLower();
    for (const DeprecatedCode& entry : kDeprecatedCodes) {
        if (code == entry.deprecated) return QString(entry.preferred);
    }
    return code;
}

AppLanguage LocalizationService::readInitialLanguage() const {
    // Without a preferences store the choice cannot be read.
    if (!preferences_) return AppLanguage::ru;
    try {
        const std::optional<QString> stored = preferences_->getString(kLanguageKey);
        if (stored) return AppLanguageX::fromRaw(*stored);
        const QString systemName = systemLocale_ ? systemLocale_() : QString();
        return AppLanguageX::fromRaw(canonicalLanguageCode(systemName));
    } catch (const std::exception& e) {
        qCDebug(lcLocalization) << "[localization] load failed:" << e.what();
    } catch (...) {
        qCDebug(lcLocalization) << "[localization] load failed: unknown error";
    }
    return AppLanguage::ru;
}

QCoro::Task<> LocalizationService::ensureLoaded() {
    if (loaded_) co_return;
    // Set first, so a call made while this one runs returns at once.
    loaded_ = true;
    language_ = readInitialLanguage();
    emit changed();
}

QCoro::Task<> LocalizationService::setLanguage(AppLanguage language) {
    if (language == language_) co_return;
    language_ = language;
    QPointer<LocalizationService> self(this);
    emit changed();
    // A listener may have closed the window and taken this instance with it.
    if (!self || !preferences_) co_return;
    try {
        if (!preferences_->setString(kLanguageKey, AppLanguageX::code(language)))
            qCDebug(lcLocalization)
                << "[localization] save failed: the preferences file was not written";
    } catch (const std::exception& e) {
        qCDebug(lcLocalization) << "[localization] save failed:" << e.what();
    }
}

QString LocalizationService::t(const QString& key) const {
    if (const std::optional<QStringView> text = catalogue_.lookupExtra(language_, key))
        return text->toString();
    // Then the two complete tables: English first unless Russian is current.
    const bool russian = language_ == AppLanguage::ru;
    const AppLanguage complete[] = {russian ? AppLanguage::ru : AppLanguage::en,
                                    russian ? AppLanguage::en : AppLanguage::ru};
    for (const AppLanguage table : complete) {
        if (const std::optional<QStringView> text = catalogue_.lookup(table, key))
            return text->toString();
    }
    return key;
}

QString LocalizationService::tf(const QString& key, const QVariantList& params) const {
    QString text = t(key);
    for (qsizetype i = 0; i < params.size(); ++i) {
        text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'),
                     params.at(i).toString());
    }
    return text;
}

}  // namespace tarvex
