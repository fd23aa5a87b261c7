#include "preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tarvex {

namespace {

// INI keys containing '/' would become groups; the store's keys are flat.
QString iniKey(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('.'));
    return k;
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath)
    : path_(std::move(filePath)),
      settings_(std::make_unique<QSettings>(path_, QSettings::IniFormat)) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath() {
    QString base = qEnvironmentVariable("TARVEX_CONFIG_DIR").trimmed();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("tarvex/tarvex.ini"));
}

std::optional<QVariant> PreferencesStore::read(const QString& key) const {
    // Another window instance or process may have written since our last read.
    settings_->sync();
    const QVariant v = settings_->value(iniKey(key));
    if (!v.isValid()) return std::nullopt;
    return v;
}

bool PreferencesStore::write(const QString& key, const QVariant& value) {
    settings_->setValue(iniKey(key), value);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool PreferencesStore::contains(const QString& key) const {
    settings_->sync();
    return settings_->contains(iniKey(key));
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    auto v = read(key);
    if (!v) return std::nullopt;
    return v->toString();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    auto v = read(key);
    if (!v) return std::nullopt;
    const QString s = v->toString().trimmed().toLower();
    if (s == QLatin1String("true")) return true;
    if (s == QLatin1String("false")) return false;
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    auto v = read(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const qint64 n = v->toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    auto v = read(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const double d = v->toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

bool PreferencesStore::setString(const QString& key, const QString& value) {
    return write(key, value);
}

bool PreferencesStore::setBool(const QString& key, bool value) {
    return write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool PreferencesStore::setInt(const QString& key, qint64 value) {
    return write(key, QString::number(value));
}

bool PreferencesStore::setDouble(const QString& key, double value) {
    // Shortest text that reads back as the same double.
    return write(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool PreferencesStore::remove(const QString& key) {
    settings_->remove(iniKey(key));
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool PreferencesStore::restrictToOwner() {
    if (!QFileInfo::exists(path_)) {
        // Create it empty so the permissions hold from the first secret on.
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    }
    return QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace tarvex
