#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

namespace tarvex {

// A one-flow HTTP listener on 127.0.0.1 that takes the "token" query parameter of the browser's
// redirect and answers with a small confirmation page. Only "GET /auth/callback" carrying the
// flow's own "state" value counts: any other local process or web page that finds the port gets
// a 400 page, and the listener goes on waiting.
class LoopbackRedirectListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackRedirectListener(QObject* parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Binds to 127.0.0.1 on a port the system picks; false when that fails.
    bool listen();
    quint16 port() const;
    // Stops listening and drops every open connection.
    void close();

    // The value the redirect must carry back; set before the sign-in page opens.
    void setExpectedState(const QString& state) { expectedState_ = state; }

    // Called for each accepted request's trimmed token (possibly empty).
    std::function<void(const QString& token)> onToken;

    // The confirmation page for a request with or without a token.
    static QByteArray confirmationPage(bool tokenReceived);

private:
    void onNewConnection();

    QTcpServer server_;
    QString expectedState_;
};

}  // namespace tarvex
