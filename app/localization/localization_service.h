#pragma once

#include "app/localization/app_language.h"
#include "app/localization/translations/translation_catalogue.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tarvex {

class PreferencesStore;

// The UI language of one window instance and the lookup of its texts. The
// choice is persisted under "tarvex.appLanguage" and shared by all windows
// through the preferences; each window keeps its own instance.
class LocalizationService : public QObject {
    Q_OBJECT
public:
    static inline const QString kLanguageKey = QStringLiteral("tarvex.appLanguage");

    // Name of the operating system's primary UI locale ("en-US", "pt_BR", ...).
    using SystemLocaleSource = std::function<QString()>;

    explicit LocalizationService(std::shared_ptr<PreferencesStore> preferences,
                                 SystemLocaleSource systemLocale = &systemUiLocaleName,
                                 TranslationCatalogue catalogue = TranslationCatalogue::builtIn(),
                                 QObject* parent = nullptr);

    // The first UI language the system lists, as Qt reports it.
    static QString systemUiLocaleName();
    // The locale's language subtag, lower case, with deprecated codes replaced
    // by their current ones ("in" -> "id", "iw" -> "he", "mo" -> "ro").
    static QString canonicalLanguageCode(const QString& localeName);

    AppLanguage language() const { return language_; }
    bool isLoaded() const { return loaded_; }

    // Reads the stored choice, else the system's language; ru when that is
    // none of ours or anything fails. Only the first call does the work; later
    // ones return at once, even while the first is running.
    QCoro::Task<> ensureLoaded();

    // Notifies first, so screens switch at once, then stores the choice; a
    // failed write is ignored. The current language changes nothing.
    QCoro::Task<> setLanguage(AppLanguage language);

    // The first table with the key gives the text: the current language's,
    // then English, then Russian (each table once), else the key itself. A
    // partial table thus falls back to English, never to Russian first.
    QString t(const QString& key) const;
    // t(key) with "{0}", "{1}", ... replaced in turn by the values' text forms.
    // Text a value brings in is subject to the later replacements; placeholders
    // without a value stay.
    QString tf(const QString& key, const QVariantList& params) const;

signals:
    // After each change of language and once when loading finishes.
    void changed();

private:
    AppLanguage readInitialLanguage() const;

    std::shared_ptr<PreferencesStore> preferences_;
    SystemLocaleSource systemLocale_;
    TranslationCatalogue catalogue_;
    AppLanguage language_ = AppLanguage::ru;
    bool loaded_ = false;
};

}  // namespace tarvex
