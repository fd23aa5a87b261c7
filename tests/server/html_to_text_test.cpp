#include "server/documents/html_to_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace tarvex::server;

namespace {

struct HtmlCase {
    std::string name;
    QByteArray html;
    std::string expected;
};

TEST(HtmlToText, KeepsOnlyTheReadableText) {
    const std::vector<HtmlCase> cases = {
        {"scripts, styles and other invisible parts dropped; entities decoded",
         "<html><head><title>Title</title><style>p { color: red }</style>"
         "<script>var x = '<p>in head</p>';</script></head><body>"
         "<script>document.write('<p>no</p>')</script>"
         "<p>Fish &amp; Chips &lt;3 &eacute;&#233;&#x20AC; &quot;q&quot;</p>"
         "<noscript>Enable JavaScript</noscript><template><p>template</p></template>"
         "<svg><text>svg text</text></svg><math><mi>x</mi></math>"
         "<iframe>frame</iframe><select><option>Germany</option></select>"
         "</body></html>",
         "Fish & Chips <3 \u00e9\u00e9\u20ac \"q\""},
        {"blocks make lines, paragraphs blank lines, never two in a row",
         "<h1>Engineer</h1><p>First   para\n   continues</p><div>a</div><div>b</div>"
         "<p>c</p><p></p><p> </p><section><article><p>d</p></article></section>",
         "Engineer\n\nFirst para continues\n\na\nb\n\nc\n\nd"},
        {"inline elements do not break words",
         "<p>C<b>++</b> and <a href='/qt'>Qt</a> <span>6</span><em>.4</em></p>", "C++ and Qt 6.4"},
        {"list items, nested lists indented",
         "<p>Requirements:</p><ul><li>C++20</li><li>Qt <b>6</b><ul><li>Widgets</li>"
         "<li><p>Network</p></li></ul></li></ul><ol><li>Apply</li></ol><p>Thanks</p>",
         "Requirements:\n\n- C++20\n- Qt 6\n  - Widgets\n  - Network\n\n- Apply\n\nThanks"},
        {"a nested list opening the page, its outer item empty: the text still starts trimmed",
         "<ul><li><ul><li>x</li><li>y</li></ul></li><li>z</li></ul>", "- x\n  - y\n- z"},
        {"line breaks, at most one blank line", "a<br>b<br><br><br><br>c<br>", "a\nb\n\nc"},
        {"table cells joined, rows on lines",
         "<table><tr><th>Location</th><td>Berlin</td><td>Remote</td></tr>"
         "<tr><td>Salary</td><td></td></tr><tr><td></td><td>Equity</td></tr></table>",
         "Location | Berlin | Remote\nSalary\nEquity"},
        {"hidden elements dropped",
         "<p>shown</p><div hidden>secret</div><div style='color:red; DISPLAY : none'>gone</div>"
         "<p style='display:block'>kept</p>",
         "shown\n\nkept"},
        {"preformatted text keeps its lines", "<pre>line one\n    indented\n\n\n\nlast</pre>",
         "line one\nindented\n\nlast"},
        {"unicode spaces and invisible characters",
         "<p>a&nbsp;&nbsp;b\xe2\x80\x83\tc\xc2\xad"
         "d\xe2\x80\x8b"
         "e</p>",
         "a b cde"},
        {"malformed markup recovered", "<p>unclosed <b>bold <i>both</p>after</i></b><div>x",
         "unclosed bold both\n\nafter\nx"},
        {"comments dropped", "<p>a<!-- <p>hidden</p> -->b</p>", "ab"},
        {"plain text with no markup", "just  text\n\nhere", "just text here"},
        {"only a script", "<script>alert(1)</script>", ""},
        {"empty", "", ""},
    };
    for (const HtmlCase& c : cases)
        EXPECT_EQ(htmlToText(c.html).toStdString(), c.expected) << c.name;
}

TEST(HtmlToText, CutsLongPagesAtTheCap) {
    const QByteArray word = "<p>word</p>";
    const QString text = htmlToText(word.repeated(kMaxPageTextChars / 4));
    EXPECT_EQ(text.size(), kMaxPageTextChars);
    EXPECT_TRUE(text.startsWith(QStringLiteral("word\n\nword\n\n")));
}

TEST(HtmlToText, SurvivesDeepNesting) {
    // Recursion over the tree (ours or the parser's when freeing it) overflows the stack here.
    const int depth = 100'000;
    const QByteArray html = QByteArray("<span>").repeated(depth) + "deep" +
                            QByteArray("</span>").repeated(depth) + "<p>after</p>";
    EXPECT_EQ(htmlToText(html).toStdString(), "deep\n\nafter");
}

TEST(HtmlToText, GivesUpOnPagesThatTakeTooLongToParse) {
    // Each nested <div> makes the parser scan all open elements: minutes of work unless stopped.
    const QByteArray bomb = QByteArray("<div>").repeated(200'000) + "x";
    EXPECT_EQ(htmlToTextWithin(bomb, std::chrono::milliseconds(200)), std::nullopt);

    // The same budget is plenty for an ordinary page, and the parser is usable afterwards.
    const QByteArray page = "<div><p>ordinary</p></div>";
    EXPECT_EQ(htmlToTextWithin(page.repeated(2000), std::chrono::milliseconds(2000))
                  .value_or(QString())
                  .count(QLatin1String("ordinary")),
              2000);
}

}  // namespace
