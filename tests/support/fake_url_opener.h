#pragma once

#include "app/platform/url_opener/url_opener.h"

#include <QList>

#include <functional>

namespace tarvex::test {

// Records what the program asked to open; optionally plays the browser.
class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened << url;
        if (browser) browser(url);
        return true;
    }
    QList<QUrl> opened;
    std::function<void(const QUrl&)> browser;
};

}  // namespace tarvex::test
