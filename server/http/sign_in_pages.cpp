#include "sign_in_pages.h"

#include <QUrlQuery>

namespace tarvex::server {

namespace {

QString escaped(const QString& s) {
    return s.toHtmlEscaped();
}

const char* kStyle =
    "body{font-family:'Segoe UI',Arial,sans-serif;background:#f3f4f6;color:#111;margin:0;"
    "padding:24px}main{max-width:360px;margin:40px auto;background:#fff;border-radius:12px;"
    "padding:24px;box-shadow:0 2px 12px rgba(0,0,0,.08)}h1{font-size:20px;margin:0 0 16px}"
    "h2{font-size:16px;margin:24px 0 12px}label{display:block;margin:12px 0 4px;font-size:13px}"
    "input{width:100%;box-sizing:border-box;padding:8px;border:1px solid #ccc;border-radius:6px;"
    "font-size:14px}button{margin-top:16px;width:100%;padding:10px;border:0;border-radius:6px;"
    "background:#657184;color:#fff;font-size:14px;cursor:pointer}.error{color:#b00020;"
    "font-size:13px;margin:0 0 8px}";

QString page(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
               "<title>%1</title><style>%2</style></head><body><main>%3</main></body></html>")
        .arg(escaped(title), QString::fromLatin1(kStyle), body);
}

QString hidden(const QString& name, const QString& value) {
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(name, escaped(value));
}

QString form(const QString& action, const QString& button, const SignInPageOptions& o,
             const QString& nameValue) {
    QString fields = hidden(QStringLiteral("redirect_uri"), o.redirectUri);
    if (!o.state.isEmpty()) fields += hidden(QStringLiteral("state"), o.state);
    fields += hidden(QStringLiteral("form_token"), o.formToken);
    return QStringLiteral(
               "<form method=\"post\" action=\"%1\">%2"
               "<label for=\"%3-name\">Account</label>"
               "<input id=\"%3-name\" name=\"name\" autocomplete=\"username\" required "
               "value=\"%4\">"
               "<label for=\"%3-password\">Password</label>"
               "<input id=\"%3-password\" name=\"password\" type=\"password\" "
               "autocomplete=\"%5\" required minlength=\"8\">"
               "<button type=\"submit\">%6</button></form>")
        .arg(action, fields, action.section('/', -1), escaped(nameValue),
             action.endsWith(QLatin1String("signup")) ? QStringLiteral("new-password")
                                                      : QStringLiteral("current-password"),
             escaped(button));
}

}  // namespace

bool isLoopbackRedirect(const QUrl& redirect) {
    if (!redirect.isValid() || redirect.scheme() != QLatin1String("http")) return false;
    if (!redirect.userInfo().isEmpty()) return false;
    const QString host = redirect.host().toLower();
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")) return false;
    // The program's listener always names its port; a default port would be some other service.
    if (redirect.port() <= 0) return false;
    return redirect.path().startsWith(QLatin1Char('/'));
}

QUrl redirectWithToken(QUrl redirect, const QString& token, const QString& state) {
    QUrlQuery query(redirect);
    query.removeAllQueryItems(QStringLiteral("token"));
    query.removeAllQueryItems(QStringLiteral("state"));
    // Percent-encoded here, so '&', '=', '+' and '#' in a value stay part of it.
    query.addQueryItem(QStringLiteral("token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(token)));
    if (!state.isEmpty())
        query.addQueryItem(QStringLiteral("state"),
                           QString::fromLatin1(QUrl::toPercentEncoding(state)));
    redirect.setQuery(query);
    return redirect;
}

QByteArray signInPage(const SignInPageOptions& o) {
    QString body = QStringLiteral("<h1>Sign in to Tarvex</h1>");
    if (!o.error.isEmpty())
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(escaped(o.error));
    body += form(QStringLiteral("/auth/login"), QStringLiteral("Sign in"), o, o.accountName);
    if (o.allowSignup) {
        body += QStringLiteral("<h2>New here?</h2>");
        body += form(QStringLiteral("/auth/signup"), QStringLiteral("Create account"), o, {});
    }
    return page(QStringLiteral("Sign in — Tarvex"), body).toUtf8();
}

QByteArray refusalPage(const QString& title, const QString& message) {
    return page(title, QStringLiteral("<h1>%1</h1><p>%2</p>").arg(escaped(title), escaped(message)))
        .toUtf8();
}

}  // namespace tarvex::server
