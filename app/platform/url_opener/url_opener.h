#pragma once

#include <QDesktopServices>
#include <QUrl>

namespace tarvex {

// Opens an address in the user's default application (the browser for web pages).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the system accepted the request.
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace tarvex
