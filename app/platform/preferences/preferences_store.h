#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tarvex {

// The per-user key-value preferences: one INI file shared by every window
// instance of the process (and by other processes of the same user). Keys are
// used exactly as given. Every write is flushed at once; QSettings replaces the
// file atomically and locks it against concurrent writers.
class PreferencesStore {
public:
    explicit PreferencesStore(QString filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The user's file: <config dir>/tarvex/tarvex.ini, where <config dir> is
    // TARVEX_CONFIG_DIR when set, else the platform's per-user configuration
    // folder (%APPDATA% on Windows, $XDG_CONFIG_HOME or ~/.config on Linux).
    static QString defaultFilePath();

    const QString& filePath() const { return path_; }

    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;

    // Each returns whether the file was written.
    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool remove(const QString& key);

    // Limits the file to its owner (read and write); used when it holds a secret.
    bool restrictToOwner();

private:
    std::optional<QVariant> read(const QString& key) const;
    bool write(const QString& key, const QVariant& value);

    QString path_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace tarvex
