#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tarvex::test {

// Collects the Qt log lines written while it exists (one at a time).
class LogCapture {
public:
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const QString& text) const {
        for (const QString& line : lines)
            if (line.contains(text)) return true;
        return false;
    }

    QStringList lines;

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (current()) current()->lines << message;
    }

    QtMessageHandler previous_ = nullptr;
};

}  // namespace tarvex::test
