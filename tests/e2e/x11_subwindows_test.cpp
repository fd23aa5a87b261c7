// The subwindows of the real program, in-process, on a real X server against a real
// tarvex-server: every window instance, the multi-window facility and the host's channels are
// the ones the program runs with; only the microphone, the global hotkeys and the tray are fakes.
// The test plays the browser for the sign-in, a job site for the job page, and sits between the
// program and the server on the realtime link to read what the program sends.
#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/ui/overlay/additional_question_input.h"
#include "app/ui/overlay/overlay_header.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/overlay/prompt_editor.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/app_language_pill.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/widgets/hover_icon_button.h"
#include "app/ui/widgets/info_row.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/settings_action_button.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/answer_window.h"
#include "app/ui/windows/profile_window.h"
#include "app/ui/windows/prompt_sources_window.h"
#include "app/ui/windows/settings_window.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "app/ui/windows/voice_settings_window.h"
#include "app/windowing/subwindow_placement.h"
#include "tests/e2e/in_process_program.h"
#include "tests/e2e/x11_run.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_hotkeys.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/scripted_http_peer.h"
#include "tests/support/test_pdf.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;
using namespace std::chrono_literals;

namespace {

using Json = nlohmann::ordered_json;

QString artifacts() {
    QString dir = qEnvironmentVariable("TARVEX_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/tarvex-e2e");
    QDir().mkpath(dir);
    return dir;
}

void screenshot(const QString& name) {
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                       artifacts() + u'/' + name + QStringLiteral(".png")});
}

// tarvex-server that may fetch job pages from loopback, where the tests serve them.
struct Server : TarvexServerProcess {
    Server() : TarvexServerProcess({QStringLiteral("--allow-private-fetch")}) {}
};

// Sits between the program and the server on the realtime link and keeps every frame the program
// sends; frames go on unchanged in both directions.
class LinkRecorder : public QObject {
public:
    explicit LinkRecorder(QString upstream)
        : upstream_(std::move(upstream)),
          server_(QStringLiteral("recorder"), QWebSocketServer::NonSecureMode) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* client = server_.nextPendingConnection()) join(client);
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(server_.serverPort()); }
    std::vector<Json> framesOfType(const char* type) const {
        std::vector<Json> out;
        for (const QString& text : sent) {
            const Json frame = Json::parse(text.toStdString(), nullptr, false);
            if (frame.is_object() && frame.value("type", "") == type) out.push_back(frame);
        }
        return out;
    }
    QStringList sent;

private:
    void join(QWebSocket* client) {
        client->setParent(this);
        auto* server = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        auto* waiting = new QStringList;
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, server, waiting](const QString& text) {
                    sent << text;
                    if (server->state() == QAbstractSocket::ConnectedState)
                        server->sendTextMessage(text);
                    else
                        *waiting << text;
                });
        connect(server, &QWebSocket::connected, this, [server, waiting] {
            for (const QString& text : *waiting) server->sendTextMessage(text);
            waiting->clear();
        });
        connect(server, &QWebSocket::textMessageReceived, client,
                [client](const QString& text) { client->sendTextMessage(text); });
        connect(server, &QWebSocket::disconnected, client, [client] { client->close(); });
        connect(client, &QWebSocket::disconnected, server, [server, waiting] {
            server->close();
            delete waiting;
        });
        QNetworkRequest request{QUrl(upstream_)};
        request.setRawHeader("Authorization", client->request().rawHeader("Authorization"));
        server->open(request);
    }

    QString upstream_;
    QWebSocketServer server_;
};

InProcessProgramOptions programOptions(const QString& api, const QString& ws,
                                       const QStringList& arguments) {
    InProcessProgramOptions options;
    options.apiUrl = api;
    options.wsUrl = ws;
    options.arguments = arguments;
    options.fakeMicrophone = true;
    options.waitForPrewarm = true;
    return options;
}

// The program with its real window instances, as `tarvex` runs it.
struct Program : InProcessProgram {
    Program(const QString& api, const QString& ws, const QStringList& arguments)
        : InProcessProgram(programOptions(api, ws, arguments)) {}

    // The title the X server has for the kind's window.
    QString xTitle(WindowKind kind) const {
        SubwindowRoot* r = root(kind);
        if (!r) return {};
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowname"), QString::number(r->window()->winId())});
    }
    // Opens a kind through the control the user would use, and waits until it is on screen.
    bool open(WindowKind kind) {
        OverlayPage* page = overlay();
        switch (kind) {
            case WindowKind::settings:
                page->header()->settingsButton()->click();
                break;
            case WindowKind::history:
                page->historyButton()->click();
                break;
            case WindowKind::promptSources:
                page->promptEditor()->sourcesButton()->click();
                break;
            case WindowKind::voiceSettings:
                root(WindowKind::settings)->titleRow()->voiceSettingsButton()->click();
                break;
            case WindowKind::hotkeysSettings:
                root(WindowKind::settings)->titleRow()->hotkeysButton()->click();
                break;
            case WindowKind::answer:
                if (!tray || !tray->click(QStringLiteral("open_answer"))) return false;
                break;
            default:
                return false;
        }
        return runUntil([&] { return shown(kind); }, 20s);
    }
};

// Where the X server has a window: its top-left corner on the screen and its size.
QRect xGeometry(const QWidget* window) {
    const QString shell = runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                   QString::number(window->winId())});
    QMap<QString, int> values;
    for (const QString& line : shell.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) values[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed().toInt();
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

bool xMapped(const QWidget* window) {
    return runTool(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(window->winId())})
        .contains(QStringLiteral("IsViewable"));
}

// The window states the X server holds for the window, as xprop lists them.
QString xStates(const QWidget* window) {
    return runTool(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
}

std::string describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// Moves a window in small steps with the window manager, as a hand dragging it would.
void dragWindow(const QWidget* window, QPoint from, QPoint to) {
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = from + (to - from) * i / kSteps;
        xdotool({QStringLiteral("windowmove"), QString::number(window->winId()),
                 QString::number(at.x()), QString::number(at.y())});
    }
}

// Catches what the program asks the desktop to open in the browser.
class BrowserStub : public QObject {
    Q_OBJECT
public:
    BrowserStub() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl"); }
    ~BrowserStub() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl& url) { opened << url; }
};

QString htmlDecoded(QString text) {
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// What a browser does with the sign-in page: load it, fill in the account, send the form and
// follow the redirect back to the program. Returns the status of the last answer.
int signInLikeABrowser(const QUrl& page, const Server& server) {
    QNetworkAccessManager browser;
    browser.setCookieJar(new QNetworkCookieJar(&browser));
    QNetworkReply* reply = browser.get(QNetworkRequest(page));
    runUntil([&] { return reply->isFinished(); }, 20s);
    const QString html = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    QUrlQuery form;
    static const QRegularExpression hidden(
        QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
    for (auto it = hidden.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        form.addQueryItem(m.captured(1),
                          QString::fromUtf8(QUrl::toPercentEncoding(htmlDecoded(m.captured(2)))));
    }
    form.addQueryItem(QStringLiteral("name"),
                      QString::fromUtf8(QUrl::toPercentEncoding(server.user)));
    form.addQueryItem(QStringLiteral("password"),
                      QString::fromUtf8(QUrl::toPercentEncoding(server.password)));
    QNetworkRequest post(QUrl(server.url(QStringLiteral("/auth/login"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* sent = browser.post(post, form.toString(QUrl::FullyEncoded).toUtf8());
    runUntil([&] { return sent->isFinished(); }, 30s);
    const int status = sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    sent->deleteLater();
    return status;
}

}  // namespace

TEST(SubwindowsX11, BesideTheOverlayAtItsPlaceTheWindowsLeaveItUncoveredAndOffTheTaskbar) {
    Program program(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ws://127.0.0.1:9/ws"),
                    {QStringLiteral("tarvex://auth/callback?token=head.body.sig")});
    ASSERT_TRUE(program.overlay());
    const QWidget* overlay = program.overlay()->window();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect home = xGeometry(overlay);
    ASSERT_GT(home.x(), work.center().x()) << "the overlay starts at the top right";

    for (WindowKind kind : {WindowKind::answer, WindowKind::history, WindowKind::settings}) {
        SCOPED_TRACE(windowKindName(kind).toStdString());
        ASSERT_TRUE(program.open(kind));
        const QWidget* window = program.root(kind)->window();
        ASSERT_TRUE(runUntil([&] { return xMapped(window); }, 20s));
        const QRect placed = xGeometry(window);
        EXPECT_FALSE(placed.intersects(home))
            << describe(placed) << " covers the overlay at " << describe(home);
        EXPECT_TRUE(work.contains(placed)) << describe(placed);
        EXPECT_TRUE(runUntil(
            [&] { return xStates(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); },
            10s))
            << "a taskbar button: " << xStates(window).toStdString();
    }
    EXPECT_TRUE(xStates(overlay).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    screenshot(QStringLiteral("e2e-subwindows-beside-overlay"));

    // Closed and opened again, it is mapped anew and still skips the taskbar.
    const QWidget* history = program.root(WindowKind::history)->window();
    QTest::mouseClick(program.root(WindowKind::history)->titleRow()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !xMapped(history); }, 20s));
    ASSERT_TRUE(program.open(WindowKind::history));
    ASSERT_TRUE(runUntil([&] { return xMapped(history); }, 20s));
    EXPECT_TRUE(runUntil(
        [&] { return xStates(history).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); },
        10s))
        << xStates(history).toStdString();
    EXPECT_FALSE(xGeometry(history).intersects(home));
}

TEST(SubwindowsX11, DraggingTheOverlayToTheLeftEdgeAndBackBringsEveryWindowBackToItsPlace) {
    Program program(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ws://127.0.0.1:9/ws"),
                    {QStringLiteral("tarvex://auth/callback?token=head.body.sig")});
    ASSERT_TRUE(program.overlay());
    const QWidget* overlay = program.overlay()->window();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<WindowKind> kinds = {WindowKind::answer, WindowKind::history,
                                           WindowKind::settings};
    for (WindowKind kind : kinds) {
        ASSERT_TRUE(program.open(kind)) << windowKindName(kind).toStdString();
        const QWidget* window = program.root(kind)->window();
        ASSERT_TRUE(runUntil([&] { return xMapped(window); }, 20s));
    }
    const QRect home = xGeometry(overlay);
    std::map<WindowKind, QPoint> offsets;
    for (WindowKind kind : kinds)
        offsets[kind] = xGeometry(program.root(kind)->window()).topLeft() - home.topLeft();

    const QPoint edge(work.left(), home.y());
    dragWindow(overlay, home.topLeft(), edge);
    ASSERT_TRUE(runUntil([&] { return xGeometry(overlay).topLeft() == edge; }, 20s));
    for (WindowKind kind : kinds) {
        const QWidget* window = program.root(kind)->window();
        // Kept inside the work area at the edge.
        const QPoint want =
            clampToVisible(QPointF(edge + offsets[kind]), QSizeF(window->size()), QRectF(work))
                .toPoint();
        EXPECT_TRUE(runUntil([&] { return xGeometry(window).topLeft() == want; }, 20s))
            << windowKindName(kind).toStdString() << " at " << describe(xGeometry(window));
    }
    screenshot(QStringLiteral("e2e-subwindows-at-left-edge"));

    dragWindow(overlay, edge, home.topLeft());
    ASSERT_TRUE(runUntil([&] { return xGeometry(overlay).topLeft() == home.topLeft(); }, 20s));
    for (WindowKind kind : kinds) {
        const QWidget* window = program.root(kind)->window();
        const QPoint want = home.topLeft() + offsets[kind];
        EXPECT_TRUE(runUntil([&] { return xGeometry(window).topLeft() == want; }, 20s))
            << windowKindName(kind).toStdString() << " at " << describe(xGeometry(window))
            << " instead of " << want.x() << "," << want.y();
    }
    screenshot(QStringLiteral("e2e-subwindows-back-home"));
}

TEST(SubwindowsX11, SignInFromTheProfileWindowThroughTheBrowser) {
    Server server;
    ASSERT_FALSE(server.address.isEmpty()) << "tarvex-server did not start";
    BrowserStub browser;
    Program program(server.url(QString()), QStringLiteral("ws://") + server.address + "/ws", {});
    ASSERT_TRUE(program.overlay());
    // Signed out, the primary button leads to the profile window.
    program.overlay()->primaryButton()->click();
    ASSERT_TRUE(runUntil([&] { return program.shown(WindowKind::profile); }, 20s));
    auto* profile = program.body<ProfileBody>(WindowKind::profile);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(runUntil([&] { return profile->signInButton()->isVisible(); }));
    EXPECT_EQ(profile->statusRow()->value(), QStringLiteral("Signed out"));
    screenshot(QStringLiteral("e2e-profile-signed-out"));

    QTest::mouseClick(profile->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !browser.opened.isEmpty(); }, 20s))
        << "no browser was opened";
    const QUrl page = browser.opened.first();
    EXPECT_TRUE(page.toString().startsWith(server.url(QStringLiteral("/auth"))))
        << page.toString().toStdString();
    EXPECT_EQ(signInLikeABrowser(page, server), 200) << "the program's callback page answers";

    ASSERT_TRUE(runUntil([&] { return profile->signOutButton()->isVisible(); }, 20s))
        << "the profile window never showed the sign-in";
    EXPECT_EQ(profile->statusRow()->value(), QStringLiteral("Signed in"));
    EXPECT_TRUE(profile->readyText()->isVisible());
    EXPECT_FALSE(program.overlay()->signInNotice()->isVisible());
    screenshot(QStringLiteral("e2e-profile-signed-in"));
}

TEST(SubwindowsX11, ResumeAndJobPageFromThePromptSourcesWindowGoWithTheNextAnswerRequest) {
    Server server;
    ASSERT_FALSE(server.address.isEmpty()) << "tarvex-server did not start";
    LinkRecorder link(QStringLiteral("ws://") + server.address + "/ws");
    ScriptedHttpPeer jobSite([](const HttpRequestRecord&) {
        HttpReplyScript r;
        r.contentType = "text/html; charset=utf-8";
        r.body =
            "<html><head><title>Senior quokka engineer</title></head><body><h1>Senior "
            "quokka engineer</h1><p>We build quokka-scale telemetry in Rust and Go. You "
            "will own the ingestion pipeline.</p></body></html>";
        return r;
    });
    Program program(server.url(QString()), link.url(),
                    {QStringLiteral("tarvex://auth/callback?token=") + server.token()});
    ASSERT_TRUE(program.overlay());
    ASSERT_TRUE(program.open(WindowKind::promptSources));
    auto* sources = program.body<PromptSourcesBody>(WindowKind::promptSources);
    ASSERT_TRUE(sources);

    QTemporaryDir files;
    const QString pdfPath = files.filePath(QStringLiteral("resume.pdf"));
    {
        QFile pdf(pdfPath);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write(makePdf({{QStringLiteral("Alex Tester - Backend engineer"),
                            QStringLiteral("Built zanzibarite streaming pipelines at scale")}}));
    }
    // The user types the file's path into the file dialog and presses Enter: real key presses
    // from outside, while the dialog runs its own event loop.
    QProcess::startDetached(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("sleep 2; xdotool type --delay 15 '%1'; sleep 0.3; xdotool key Return")
             .arg(pdfPath)});
    QTest::mouseClick(sources->choosePdfButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return sources->resumeCount()->isVisible(); }, 30s))
        << "the résumé was not taken in: " << sources->errorLine()->text().toStdString();

    QLineEdit* url = sources->urlField();
    url->setFocus();
    QTest::keyClicks(url, jobSite.url(QStringLiteral("/jobs/42")));
    QTest::keyClick(url, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return sources->jobCount()->isVisible(); }, 30s))
        << "the job page was not taken in: " << sources->errorLine()->text().toStdString();
    screenshot(QStringLiteral("e2e-prompt-sources"));

    // An interview, and a follow-up question asks for an answer.
    program.overlay()->primaryButton()->click();
    ASSERT_TRUE(runUntil([&] { return !link.framesOfType("stt_config").empty(); }, 30s))
        << "the interview did not connect";
    QLineEdit* followUp = program.overlay()->transcriptCard()->followUp()->field();
    ASSERT_TRUE(runUntil([&] { return followUp->isVisible(); }));
    followUp->setFocus();
    QTest::keyClicks(followUp, QStringLiteral("Which pipelines did you build?"));
    QTest::keyClick(followUp, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !link.framesOfType("get_answer").empty(); }, 30s));
    const Json request = link.framesOfType("get_answer").front();
    EXPECT_NE(request.value("resume_text", "").find("zanzibarite"), std::string::npos)
        << request.dump();
    EXPECT_NE(request.value("job_text", "").find("quokka"), std::string::npos) << request.dump();

    auto* answer = program.body<AnswerBody>(WindowKind::answer);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(runUntil(
        [&] {
            return program.shown(WindowKind::answer) && !answer->answerBox()->showsPlaceholder();
        },
        30s))
        << "no answer arrived in the answer window";
    QElapsedTimer settle;
    settle.start();
    runUntil([&] { return settle.elapsed() > 1500; });
    screenshot(QStringLiteral("e2e-answer"));
}

TEST(SubwindowsX11, UiLanguageChosenInTheSettingsWindowRetitlesEveryOpenWindow) {
    Program program(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ws://127.0.0.1:9/ws"),
                    {QStringLiteral("tarvex://auth/callback?token=head.body.sig")});
    ASSERT_TRUE(program.overlay());
    const std::vector<WindowKind> kinds = {WindowKind::settings, WindowKind::history,
                                           WindowKind::promptSources, WindowKind::voiceSettings,
                                           WindowKind::hotkeysSettings};
    for (WindowKind kind : kinds)
        ASSERT_TRUE(program.open(kind)) << windowKindName(kind).toStdString();
    EXPECT_EQ(program.xTitle(WindowKind::settings), QStringLiteral("Tarvex — Settings"));

    AppLanguagePill* pill = program.root(WindowKind::settings)->titleRow()->languagePill();
    ASSERT_TRUE(pill);
    pill->click();
    ChoicePopup* popup = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ChoicePopup*>(top); p && p->isVisible()) popup = p;
        return popup != nullptr;
    }));
    // One scrolling list below the pill, within the screen.
    EXPECT_GE(popup->geometry().top(), pill->mapToGlobal(QPoint(0, pill->height())).y());
    EXPECT_LE(popup->height(), pill->screen()->availableGeometry().height());
    screenshot(QStringLiteral("e2e-language-menu"));
    QListWidget* list = popup->list();
    QListWidgetItem* deutsch = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QStringLiteral("Deutsch"))) deutsch = list->item(i);
    ASSERT_TRUE(deutsch);
    EXPECT_EQ(list->visualItemRect(deutsch).height(), 48);
    list->scrollToItem(deutsch);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(deutsch).center());

    // The German titles, as the catalogue has them.
    QTemporaryDir dir;
    LocalizationService german(std::make_shared<PreferencesStore>(dir.filePath("x.ini")),
                               [] { return QStringLiteral("de-DE"); });
    await(german.ensureLoaded());
    for (WindowKind kind : kinds) {
        const QString want = german.t(QStringLiteral("app.title")) + QStringLiteral(" — ") +
                             german.t(windowKindTitleKey(kind));
        EXPECT_TRUE(runUntil([&] { return program.xTitle(kind) == want; }, 20s))
            << windowKindName(kind).toStdString() << ": " << program.xTitle(kind).toStdString()
            << " instead of " << want.toStdString();
    }
    auto* settings = program.body<SettingsBody>(WindowKind::settings);
    EXPECT_EQ(settings->interviewButton()->text(),
              german.t(QStringLiteral("settings.mode.interview")));
    EXPECT_EQ(program.overlay()->primaryButton()->label(),
              german.t(QStringLiteral("overlay.primary.startInterview")));
    screenshot(QStringLiteral("e2e-german"));
}

TEST(SubwindowsX11, ATuningPresetSavedInTheTuningWindowReachesTheServerAsSttConfig) {
    Server server;
    ASSERT_FALSE(server.address.isEmpty()) << "tarvex-server did not start";
    LinkRecorder link(QStringLiteral("ws://") + server.address + "/ws");
    Program program(server.url(QString()), link.url(),
                    {QStringLiteral("tarvex://auth/callback?token=") + server.token()});
    ASSERT_TRUE(program.overlay());
    program.overlay()->primaryButton()->click();
    ASSERT_TRUE(runUntil([&] { return !link.framesOfType("stt_config").empty(); }, 30s))
        << "the interview did not connect";
    const std::size_t before = link.framesOfType("stt_config").size();

    ASSERT_TRUE(program.open(WindowKind::settings));
    ASSERT_TRUE(program.open(WindowKind::voiceSettings));
    auto* tuning = program.body<VoiceSettingsBody>(WindowKind::voiceSettings);
    ASSERT_TRUE(tuning);
    QTest::mouseClick(tuning->presetButton(VoicePreset::fast), Qt::LeftButton);
    ASSERT_TRUE(tuning->saveButton()->isEnabled());
    QTest::mouseClick(tuning->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return link.framesOfType("stt_config").size() > before; }, 20s))
        << "no stt_config after saving";
    const Json sent = link.framesOfType("stt_config").back();
    const VoiceSettingsSnapshot fast =
        VoiceSettingsSnapshot::preset(VoicePreset::fast, VoiceSettingsSnapshot::kInterviewMode);
    EXPECT_EQ(sent.value("stt_mode", ""), "interview");
    EXPECT_EQ(sent.value("stt_min_flush_bytes", 0), fast.minFlushBytes()) << sent.dump();
    EXPECT_EQ(sent.value("stt_max_flush_bytes", 0), fast.maxFlushBytes());
    EXPECT_EQ(sent.value("stt_overlap_bytes", 0), fast.overlapBytes());
    EXPECT_EQ(sent.value("stt_silence_threshold", 0), fast.silenceThreshold());
    EXPECT_EQ(sent.value("stt_silence_flush_chunks", 0), fast.silenceFlushChunks());
    EXPECT_EQ(sent.value("stt_flush_interval_ms", 0), fast.flushIntervalMs());
    ASSERT_TRUE(runUntil([&] { return tuning->statusText() == QStringLiteral("Saved"); }, 20s));
    EXPECT_TRUE(runUntil([&] { return !tuning->saveButton()->isEnabled(); }, 20s))
        << "the push of the applied record disables Save";
    screenshot(QStringLiteral("e2e-tuning-saved"));
}

#include "x11_subwindows_test.moc"
