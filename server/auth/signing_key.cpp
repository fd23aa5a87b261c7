#include "server/auth/signing_key.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::server {
namespace {

[[noreturn]] void fail(const std::string& what, const QByteArray& path, int err = 0) {
    std::string message = what + ": " + path.toStdString();
    if (err != 0) message += " (" + std::string(std::strerror(err)) + ")";
    throw std::runtime_error(message);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void ensureDataDir(const QByteArray& dir) {
    struct stat st {};
    if (::stat(dir.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) fail("signing key data path is not a directory", dir);
        return;
    }
    if (errno != ENOENT) fail("cannot access signing key data directory", dir, errno);
    // Parents get the usual permissions; the directory that holds the key is private.
    const qsizetype slash = dir.lastIndexOf('/');
    if (slash > 0) QDir().mkpath(QFile::decodeName(dir.left(slash)));
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        fail("cannot create signing key data directory", dir, errno);
}

bool readExact(int fd, unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

QByteArray readKey(const QByteArray& path) {
    // O_NOFOLLOW: a symlink planted in place of the key is refused rather than followed.
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) fail("cannot open signing key file", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("cannot inspect signing key file", path, errno);
    if (!S_ISREG(st.st_mode)) fail("signing key file is not a regular file", path);
    if ((st.st_mode & 077) != 0)
        fail("signing key file must be readable by its owner only (chmod 600)", path);
    if (st.st_size != kSigningKeySize)
        fail("signing key file has the wrong size (expected " + std::to_string(kSigningKeySize) +
                 " bytes)",
             path);
    QByteArray key(kSigningKeySize, '\0');
    if (!readExact(fd.get(), reinterpret_cast<unsigned char*>(key.data()), kSigningKeySize))
        fail("cannot read signing key file", path, errno);
    return key;
}

// Writes a new key to a private temporary file and links it into place, so a
// reader never sees a partly written key and a concurrent creator's key is never
// overwritten. Returns false when another key already exists.
bool createKey(const QByteArray& path) {
    QByteArray tmpl = path + ".XXXXXX";
    // mkstemp creates the file 0600 regardless of umask.
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (fd.get() < 0) fail("cannot create signing key file", path, errno);

    unsigned char key[kSigningKeySize];
    randombytes_buf(key, sizeof key);
    const bool written = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), key, sizeof key) &&
                         ::fsync(fd.get()) == 0;
    const int writeErr = errno;
    sodium_memzero(key, sizeof key);
    if (!written || ::close(fd.release()) != 0) {
        ::unlink(tmpl.constData());
        fail("cannot write signing key file", path, writeErr);
    }
    const int linked = ::link(tmpl.constData(), path.constData());
    const int linkErr = errno;
    ::unlink(tmpl.constData());
    if (linked == 0) return true;
    if (linkErr == EEXIST) return false;
    fail("cannot install signing key file", path, linkErr);
}

}  // namespace

QByteArray loadOrCreateSigningKey(const QString& dataDir) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    if (dataDir.isEmpty()) throw std::runtime_error("signing key data directory is not set");

    QByteArray dir = QFile::encodeName(dataDir);
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    ensureDataDir(dir);

    const QByteArray path = dir + "/signing.key";
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT) fail("cannot access signing key file", path, errno);
        createKey(path);  // on a lost race the winner's key is read below
    }
    return readKey(path);
}

}  // namespace tarvex::server
