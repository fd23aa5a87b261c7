#include "server/data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::server {

QString prepareDataDir(const QString& dir) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dir));
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return QStringLiteral("cannot use %1: %2")
                .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        const QString parent = QFileInfo(QFile::decodeName(path)).path();
        if (!QDir().mkpath(parent)) return QStringLiteral("cannot create %1").arg(parent);
        // mkdir's mode is filtered by the umask, which never adds permissions.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("cannot create %1: %2")
                .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        if (::stat(path.constData(), &st) != 0)
            return QStringLiteral("cannot use %1: %2")
                .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(dir);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral(
                   "%1 can be written by other users (mode %2); it holds the accounts and the "
                   "token signing key. Make it private (chmod 700 %1) or choose another "
                   "--data-dir.")
            .arg(dir)
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (st.st_uid != ::geteuid())
        return QStringLiteral(
                   "%1 belongs to another user, who could change it; it holds the accounts and "
                   "the token signing key. Choose a folder of your own as --data-dir.")
            .arg(dir);
    return {};
}

}  // namespace tarvex::server
