#include "server/core/job_page_fetcher.h"

#include <gumbo.h>

#include <QDeadlineTimer>
#include <QFuture>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex::server {

// ---------------------------------------------------------------------------------------------
// HTML to text

namespace {

// Gumbo frees its tree recursively, which a page of a few hundred thousand nested elements turns
// into a stack overflow. Its allocations are kept in a list instead and freed here in one loop;
// gumbo_destroy_output is never called. The heap also enforces the parse's time budget: gumbo's
// tree building is quadratic in the nesting depth (50,000 nested <div>s take many seconds), and
// it has no way to stop, so the allocator, which it calls for every element, leaves it by longjmp
// once the budget is spent. The list makes abandoning its half-built state leak-free.
class GumboHeap {
public:
    explicit GumboHeap(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {
        head_.prev = head_.next = &head_;
    }
    GumboHeap(const GumboHeap&) = delete;
    GumboHeap& operator=(const GumboHeap&) = delete;
    ~GumboHeap() {
        for (Block* b = head_.next; b != &head_;) {
            Block* next = b->next;
            std::free(b);
            b = next;
        }
    }

    // Parses under the budget; nothing when it ran out. Holds no object with a destructor, as
    // the longjmp back into it skips cleanup.
    const GumboOutput* parse(const GumboOptions* options, const QByteArray* html) {
        std::jmp_buf bail;
        bail_ = &bail;
        if (setjmp(bail) != 0) {
            bail_ = nullptr;
            return nullptr;
        }
        const GumboOutput* output =
            gumbo_parse_with_options(options, html->constData(), static_cast<size_t>(html->size()));
        bail_ = nullptr;
        return output;
    }

    static void* allocate(void* self, size_t size) {
        auto* heap = static_cast<GumboHeap*>(self);
        if (heap->bail_ && ++heap->sinceCheck_ == kCheckEvery) {
            heap->sinceCheck_ = 0;
            if (std::chrono::steady_clock::now() >= heap->deadline_) std::longjmp(*heap->bail_, 1);
        }
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) std::abort();  // gumbo has no way to report it either
        Block& head = heap->head_;
        block->prev = &head;
        block->next = head.next;
        head.next->prev = block;
        head.next = block;
        return block + 1;
    }
    static void release(void*, void* pointer) {
        if (!pointer) return;
        Block* block = static_cast<Block*>(pointer) - 1;
        block->prev->next = block->next;
        block->next->prev = block->prev;
        std::free(block);
    }

private:
    static constexpr int kCheckEvery = 16;

    // Two pointers keep the payload at malloc's alignment.
    struct alignas(std::max_align_t) Block {
        Block* prev;
        Block* next;
    };
    Block head_;
    std::chrono::steady_clock::time_point deadline_;
    std::jmp_buf* bail_ = nullptr;
    int sinceCheck_ = 0;
};

bool isSkipped(const GumboElement& element) {
    switch (element.tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_DATALIST:
            return true;
        default:
            break;
    }
    if (gumbo_get_attribute(&element.attributes, "hidden")) return true;
    if (const GumboAttribute* style = gumbo_get_attribute(&element.attributes, "style")) {
        QString css = QString::fromUtf8(style->value).toLower();
        css.remove(u' ');
        if (css.contains(QLatin1String("display:none"))) return true;
    }
    return false;
}

enum class BlockKind { Inline, Line, Paragraph };

BlockKind blockKind(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_P:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_DETAILS:
            return BlockKind::Paragraph;
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
            return BlockKind::Line;
        default:
            return BlockKind::Inline;
    }
}

bool isListTag(GumboTag tag) {
    return tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL;
}

// Writes text with breaks, spaces and list markers deferred until the next visible character,
// so nothing trails a line and no break opens or closes the output.
class TextWriter {
public:
    bool full() const { return out_.size() >= kMaxPageTextChars; }

    void enter(const GumboElement& element) {
        const GumboTag tag = element.tag;
        if (tag == GUMBO_TAG_BR) {
            breaks_ = std::min(breaks_ + 1, 2);
            return;
        }
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            space_ = true;
            return;
        }
        if (isListTag(tag)) ++listDepth_;
        if (tag == GUMBO_TAG_LI) {
            ++itemDepth_;
            marker_ = true;
        }
        if (tag == GUMBO_TAG_PRE) ++preDepth_;
        blockBreak(blockKind(tag));
    }

    void leave(const GumboElement& element) {
        const GumboTag tag = element.tag;
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            if (wroteSinceBreak_) separator_ = true;
            return;
        }
        if (isListTag(tag)) --listDepth_;
        if (tag == GUMBO_TAG_LI) {
            --itemDepth_;
            marker_ = false;
        }
        if (tag == GUMBO_TAG_PRE) --preDepth_;
        blockBreak(blockKind(tag));
    }

    void text(const char* utf8) {
        const QString text = QString::fromUtf8(utf8);
        for (const QChar c : text) {
            if (full()) return;
            if (c == u'\n' && preDepth_ > 0) {
                breaks_ = std::min(breaks_ + 1, 2);
            } else if (c.isSpace()) {
                space_ = true;
            } else if (c == QChar(0xAD) || c == QChar(0x200B) || c == QChar(0xFEFF) ||
                       c.category() == QChar::Other_Control) {
                // soft hyphens, zero-width spaces, BOMs and controls are invisible
            } else {
                put(c);
            }
        }
    }

    QString finish() {
        out_.truncate(kMaxPageTextChars);
        if (!out_.isEmpty() && out_.back().isHighSurrogate()) out_.chop(1);
        return out_;
    }

private:
    void blockBreak(BlockKind kind) {
        if (kind == BlockKind::Inline) return;
        // Paragraphs inside a list item would scatter the list; they only start a line there.
        const int wanted = kind == BlockKind::Paragraph && itemDepth_ == 0 ? 2 : 1;
        breaks_ = std::max(breaks_, wanted);
    }

    void put(QChar c) {
        if (out_.isEmpty()) {
            breaks_ = 0;
            space_ = separator_ = false;
            atLineStart_ = true;
        }
        if (breaks_ > 0) {
            out_ += breaks_ > 1 ? QStringLiteral("\n\n") : QStringLiteral("\n");
            breaks_ = 0;
            space_ = separator_ = false;
            atLineStart_ = true;
            wroteSinceBreak_ = false;
        }
        if (atLineStart_) {
            if (marker_) {
                out_ += QString(2 * std::max(listDepth_ - 1, 0), u' ') + QStringLiteral("- ");
                marker_ = false;
            }
        } else if (separator_) {
            out_ += QStringLiteral(" | ");
        } else if (space_) {
            out_ += u' ';
        }
        space_ = separator_ = atLineStart_ = false;
        wroteSinceBreak_ = true;
        out_ += c;
    }

    QString out_;
    int breaks_ = 0;  // line ends owed before the next character, at most 2 (one blank line)
    bool space_ = false;
    bool separator_ = false;  // a table cell ended on this line
    bool marker_ = false;     // a list item's "- " is owed
    bool atLineStart_ = true;
    bool wroteSinceBreak_ = false;
    int listDepth_ = 0;
    int itemDepth_ = 0;
    int preDepth_ = 0;
};

}  // namespace

QString htmlToText(const QByteArray& html) {
    return htmlToTextWithin(html, kHtmlParseBudget).value_or(QString());
}

std::optional<QString> htmlToTextWithin(const QByteArray& html,
                                        std::chrono::milliseconds parseBudget) {
    GumboHeap heap(std::chrono::steady_clock::now() + parseBudget);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboHeap::allocate;
    options.deallocator = &GumboHeap::release;
    options.userdata = &heap;
    options.max_errors = 0;  // parse errors are of no use here and each one costs memory
    const GumboOutput* output = heap.parse(&options, &html);
    if (!output) return std::nullopt;

    TextWriter writer;
    struct Frame {
        const GumboNode* node;
        unsigned next;  // index of the next child to visit
    };
    std::vector<Frame> stack{{output->document, 0}};
    while (!stack.empty() && !writer.full()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        if (frame.next == children.length) {
            if (node->type == GUMBO_NODE_ELEMENT) writer.leave(node->v.element);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        switch (child->type) {
            case GUMBO_NODE_ELEMENT:
                if (isSkipped(child->v.element)) break;
                writer.enter(child->v.element);
                stack.push_back({child, 0});  // invalidates frame
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                writer.text(child->v.text.text);
                break;
            default:  // comments, templates
                break;
        }
    }
    return writer.finish();
}

// ---------------------------------------------------------------------------------------------
// Address policy

namespace {

bool inV4(quint32 address, quint32 network, int prefix) {
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == network;
}

constexpr quint32 v4(quint32 a, quint32 b, quint32 c, quint32 d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

bool isAllowedV4(quint32 a, FetchPolicy policy) {
    // Never a sensible destination: "this network" (0.0.0.0 reaches the local host on Linux),
    // multicast, and the reserved block that holds the broadcast address.
    if (inV4(a, v4(0, 0, 0, 0), 8) || inV4(a, v4(224, 0, 0, 0), 4) || inV4(a, v4(240, 0, 0, 0), 4))
        return false;
    if (policy == FetchPolicy::AllowPrivate) return true;
    struct Range {
        quint32 network;
        int prefix;
    };
    static constexpr Range kNonPublic[] = {
        {v4(10, 0, 0, 0), 8},     {v4(100, 64, 0, 0), 10},   {v4(127, 0, 0, 0), 8},
        {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},   {v4(192, 0, 0, 0), 24},
        {v4(192, 0, 2, 0), 24},   {v4(192, 88, 99, 0), 24},  {v4(192, 168, 0, 0), 16},
        {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24},
    };
    return std::none_of(std::begin(kNonPublic), std::end(kNonPublic),
                        [a](const Range& r) { return inV4(a, r.network, r.prefix); });
}

quint32 v4At(const Q_IPV6ADDR& a, int offset) {
    return qFromBigEndian<quint32>(&a.c[offset]);
}

bool startsWith(const Q_IPV6ADDR& a, std::initializer_list<quint8> prefix) {
    return std::equal(prefix.begin(), prefix.end(), a.c);
}

}  // namespace

bool isAllowedTarget(const QHostAddress& address, FetchPolicy policy) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isAllowedV4(address.toIPv4Address(), policy);
    if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;

    const Q_IPV6ADDR a = address.toIPv6Address();
    // ::ffff:a.b.c.d and 64:ff9b::a.b.c.d reach the IPv4 address inside them.
    if (startsWith(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}) ||
        startsWith(a, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}))
        return isAllowedV4(v4At(a, 12), policy);
    if (std::all_of(std::begin(a.c), std::end(a.c), [](quint8 b) { return b == 0; }))
        return false;                  // ::
    if (a.c[0] == 0xff) return false;  // multicast
    if (policy == FetchPolicy::AllowPrivate) return true;

    if ((a.c[0] & 0xe0) != 0x20) return false;                  // outside global unicast 2000::/3
    if (startsWith(a, {0x20, 0x01, 0x0d, 0xb8})) return false;  // documentation
    if (startsWith(a, {0x20, 0x02})) return isAllowedV4(v4At(a, 2), policy);  // 6to4
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fetching

namespace {

// Ends a wait. The awaiting coroutine resumes from the event loop, never inside the signal that
// ended the wait, so it may freely delete the object that sent it.
class Completion {
public:
    Completion() { promise_.start(); }
    void finish() {
        if (done_) return;
        done_ = true;
        promise_.finish();
    }
    QFuture<void> future() { return promise_.future(); }

private:
    QPromise<void> promise_;
    bool done_ = false;
};

FetchResult failure(const QString& error, int httpStatus = 0) {
    FetchResult result;
    result.error = error;
    result.httpStatus = httpStatus;
    return result;
}

QString timedOut() {
    return QStringLiteral("The job page took too long to load.");
}

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

// An error for URLs that are never fetched, else empty.
QString urlRefusal(const QUrl& url) {
    if (!url.isValid()) return QStringLiteral("The job page address is not a valid URL.");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Only http and https job page addresses can be fetched.");
    if (url.host().isEmpty()) return QStringLiteral("The job page address has no host.");
    return {};
}

QCoro::Task<std::optional<QList<QHostAddress>>> lookUp(QString host, QDeadlineTimer deadline) {
    auto completion = std::make_shared<Completion>();
    auto addresses = std::make_shared<std::optional<QList<QHostAddress>>>();
    QObject context;  // drops the callbacks should this coroutine go away first
    const int id =
        QHostInfo::lookupHost(host, &context, [completion, addresses](const QHostInfo& info) {
            *addresses =
                info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>();
            completion->finish();
        });
    QTimer::singleShot(remainingMs(deadline), &context, [completion] { completion->finish(); });
    QFuture<void> done = completion->future();
    co_await done;
    if (!*addresses) QHostInfo::abortHostLookup(id);
    co_return *addresses;
}

// IPv4 first: a server without IPv6 routes is more common than one without IPv4.
QHostAddress preferred(const QList<QHostAddress>& addresses) {
    const auto firstV4 = std::find_if(
        addresses.begin(), addresses.end(),
        [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    return firstV4 != addresses.end() ? *firstV4 : addresses.front();
}

QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    return host;
}

}  // namespace

QNetworkRequest jobPageRequest(const QUrl& url, const QHostAddress& address) {
    QUrl target = url;
    target.setHost(address.toString());
    target.setFragment(QString());
    QNetworkRequest request(target);
    request.setRawHeader("Host", hostHeader(url));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setPeerVerifyName(url.host());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,text/plain;q=0.8");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tarvex-server"));
    return request;
}

namespace {

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one request came back with.
struct Exchange {
    int status = 0;
    bool accepted = false;  // a 2xx of an accepted type: the body is being read
    QString error;
    std::optional<QUrl> redirect;
    bool html = false;
    QByteArray charset;
    QByteArray body;
    qint64 discarded = 0;
};

// Judges the response headers once they are in; stops the reply when its body is not wanted.
void judgeHeaders(QNetworkReply* reply, const QUrl& url, Exchange& exchange) {
    if (exchange.status != 0) return;
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (exchange.status == 0) return;  // no response yet
    if (isRedirect(exchange.status)) {
        const QByteArray location = reply->rawHeader("Location");
        const QUrl next = QUrl(QString::fromUtf8(location));  // tolerant, like browsers
        if (location.isEmpty() || !next.isValid())
            exchange.error = QStringLiteral("The job page redirected to an invalid address.");
        else
            exchange.redirect = url.resolved(next);  // relative to the name, not the address
        reply->abort();
        return;
    }
    if (exchange.status < 200 || exchange.status > 299) {
        // Not aborted: Qt fails the reply itself right after this signal, and a second failure
        // only earns a warning. The body is dropped as it comes, within the size limit.
        exchange.error =
            QStringLiteral("The job page answered with HTTP status %1.").arg(exchange.status);
        return;
    }
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.front().trimmed().toLower();
    if (mime != "text/html" && mime != "application/xhtml+xml" && mime != "text/plain") {
        exchange.error = contentType.isEmpty()
                             ? QStringLiteral("The job page did not say what it contains.")
                             : QStringLiteral("The address is not a web page (%1).")
                                   .arg(QString::fromLatin1(mime.left(100)));
        reply->abort();
        return;
    }
    exchange.html = mime != "text/plain";
    for (const QByteArray& part : parts.mid(1)) {
        const QByteArray param = part.trimmed();
        if (param.toLower().startsWith("charset=")) {
            QByteArray name = param.mid(8);
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            exchange.charset = name.trimmed();
        }
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > kMaxPageBodyBytes) {
        exchange.error =
            QStringLiteral("The job page is larger than %1 MiB.").arg(kMaxPageBodyBytes >> 20);
        reply->abort();
        return;
    }
    exchange.accepted = true;
}

// An HTML page without a charset in its headers may name one near its start.
QByteArray metaCharset(const QByteArray& body) {
    static const QRegularExpression kMeta(
        QStringLiteral(R"(<meta[^>]+charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kMeta.match(QString::fromLatin1(body.left(2048)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decode(const QByteArray& body, QByteArray charset) {
    charset = charset.toLower();
    // Browsers read these labels as windows-1252 (WHATWG Encoding), and pages rely on it.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "l1" ||
        charset == "us-ascii" || charset == "ascii" || charset == "cp1252")
        charset = "windows-1252";
    QStringDecoder decoder(charset.isEmpty() ? "utf-8" : charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

}  // namespace

JobPageFetcher::JobPageFetcher(FetchPolicy policy, std::chrono::milliseconds timeout,
                               QObject* parent)
    : QObject(parent), policy_(policy), timeout_(timeout) {}

QCoro::Task<FetchResult> JobPageFetcher::fetch(QUrl url) {
    // Nothing of `this` is touched after the first suspension.
    const FetchPolicy policy = policy_;
    const QDeadlineTimer deadline(timeout_);
    const Resolver resolver = resolver_;

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);  // a proxy would connect wherever it likes
    manager.setAutoDeleteReplies(false);

    int status = 0;
    for (int hop = 0;; ++hop) {
        url.setFragment(QString());
        if (const QString refusal = urlRefusal(url); !refusal.isEmpty())
            co_return failure(refusal, status);

        const QString host = url.host();
        std::optional<QList<QHostAddress>> addresses;
        if (QHostAddress literal; literal.setAddress(host)) {
            addresses = QList<QHostAddress>{literal};
        } else if (resolver) {
            addresses = resolver(host);
        } else {
            QCoro::Task<std::optional<QList<QHostAddress>>> lookup = lookUp(host, deadline);
            addresses = co_await std::move(lookup);
        }
        if (!addresses) co_return failure(timedOut(), status);
        if (addresses->isEmpty())
            co_return failure(QStringLiteral("The job page's host %1 was not found.").arg(host),
                              status);
        for (const QHostAddress& address : *addresses) {
            if (!isAllowedTarget(address, policy))
                co_return failure(QStringLiteral("The job page's host %1 is not a public address; "
                                                 "it cannot be fetched.")
                                      .arg(host),
                                  status);
        }

        manager.clearConnectionCache();  // a connection is only ever used for the name it checked
        const QNetworkRequest request = jobPageRequest(url, preferred(*addresses));
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QNetworkReply* const raw = reply.get();
        auto completion = std::make_shared<Completion>();
        Exchange exchange;
        bool expired = false;

        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                         [raw, &url, &exchange] { judgeHeaders(raw, url, exchange); });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &url, &exchange] {
            judgeHeaders(raw, url, exchange);
            if (!exchange.accepted || !exchange.error.isEmpty()) {
                // An error page's body is dropped as it comes, up to the same limit.
                exchange.discarded += raw->skip(raw->bytesAvailable());
                if (exchange.discarded > kMaxPageBodyBytes) raw->abort();
                return;
            }
            exchange.body += raw->readAll();
            if (exchange.body.size() > kMaxPageBodyBytes) {
                exchange.error = QStringLiteral("The job page is larger than %1 MiB.")
                                     .arg(kMaxPageBodyBytes >> 20);
                raw->abort();
            }
        });
        QObject::connect(raw, &QNetworkReply::finished, raw,
                         [completion] { completion->finish(); });
        QTimer::singleShot(remainingMs(deadline), raw, [raw, &expired] {
            expired = true;
            raw->abort();
        });
        if (raw->isFinished()) completion->finish();
        QFuture<void> done = completion->future();
        co_await done;

        judgeHeaders(raw, url, exchange);
        status = exchange.status;
        if (!exchange.error.isEmpty()) co_return failure(exchange.error, status);
        if (expired) co_return failure(timedOut(), status);
        if (exchange.redirect) {
            if (hop == kMaxPageRedirects)
                co_return failure(QStringLiteral("The job page redirected too many times."),
                                  status);
            url = *exchange.redirect;
            continue;
        }
        if (raw->error() != QNetworkReply::NoError || !exchange.accepted)
            co_return failure(
                QStringLiteral("The job page could not be loaded: %1").arg(raw->errorString()),
                status);
        exchange.body += raw->readAll();
        if (exchange.body.size() > kMaxPageBodyBytes)
            co_return failure(
                QStringLiteral("The job page is larger than %1 MiB.").arg(kMaxPageBodyBytes >> 20),
                status);

        QByteArray charset = exchange.charset;
        if (charset.isEmpty() && exchange.html) charset = metaCharset(exchange.body);
        const QString decoded = decode(exchange.body, charset);
        FetchResult result;
        result.httpStatus = status;
        if (exchange.html) {
            const std::chrono::milliseconds budget =
                std::min(std::chrono::milliseconds(remainingMs(deadline)), kHtmlParseBudget);
            const std::optional<QString> text = htmlToTextWithin(decoded.toUtf8(), budget);
            if (!text)
                co_return failure(QStringLiteral("The job page is too complex to read."), status);
            result.text = *text;
        } else {
            result.text = decoded.trimmed().left(kMaxPageTextChars);
        }
        if (result.text.isEmpty())
            co_return failure(QStringLiteral("The job page has no readable text; it may need "
                                             "JavaScript, which is not run."),
                              status);
        result.ok = true;
        co_return result;
    }
}

}  // namespace tarvex::server
