#include "server/core/pdf_text.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

using namespace tarvex::server;

namespace {

// A PDF string literal; WinAnsi bytes pass through, so Latin-1 text can be drawn.
QByteArray pdfString(const QString& text) {
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

struct PdfOptions {
    double fontSize = 12;
    double leading = 14;
    bool locked = false;  // an /Encrypt dictionary no empty password opens
};

// A minimal but complete PDF: one Helvetica page per entry, its lines drawn top-down, with a
// correct cross-reference table so the parser does not have to repair anything.
QByteArray makePdf(const std::vector<QStringList>& pages, PdfOptions options = {}) {
    std::vector<QByteArray> objects;  // object n is objects[n - 1]
    const int pageCount = static_cast<int>(pages.size());
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      QByteArray::number(pageCount) + " >>");
    objects.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < pageCount; ++i) {
        QByteArray content = "BT /F1 " + QByteArray::number(options.fontSize) + " Tf " +
                             QByteArray::number(options.leading) + " TL 40 760 Td\n";
        for (const QString& line : pages[i]) content += pdfString(line) + " Tj T*\n";
        content += "ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 3 0 R >> >> /Contents " +
            QByteArray::number(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    if (options.locked) {
        const QByteArray garbage(32, '\x5a');
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + garbage.toHex() + "> /U <" +
                          garbage.toHex() + "> /P -44 >>");
    }

    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
           "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
           " /Root 1 0 R";
    if (options.locked)
        pdf += " /Encrypt " + QByteArray::number(static_cast<int>(objects.size())) +
               " 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
    pdf += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(PdfText, ReturnsEachPagesTextInOrderWithNormalisedWhitespace) {
    const QByteArray pdf = makePdf({
        {"Jane   Doe", "Senior C++ Engineer", "R\u00e9sum\u00e9 (2024)"},
        {"Skills: Qt, \\ networking"},
        {},  // an empty page leaves no extra gap
        {"Last page"},
    });
    const PdfTextResult result = extractPdfText(pdf);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.text.toStdString(),
              "Jane Doe\nSenior C++ Engineer\nR\u00e9sum\u00e9 (2024)\n\nSkills: Qt, \\ "
              "networking\n\nLast page");
    EXPECT_FALSE(result.truncated);
    EXPECT_TRUE(result.error.isEmpty());
}

TEST(PdfText, StopsAfterThePageCap) {
    std::vector<QStringList> pages;
    for (int i = 1; i <= kMaxPdfPages + 1; ++i)
        pages.push_back({QStringLiteral("Page %1 end").arg(i)});
    const PdfTextResult result = extractPdfText(makePdf(pages));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.truncated);
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("Page 1 end\n\nPage 2 end\n\n")));
    EXPECT_TRUE(result.text.endsWith(QStringLiteral("Page %1 end").arg(kMaxPdfPages)));
    EXPECT_FALSE(result.text.contains(QStringLiteral("Page %1 end").arg(kMaxPdfPages + 1)));
}

TEST(PdfText, CutsTheTextAtTheCap) {
    // Fewer pages than the page cap, but more text than the text cap.
    const QString line = QStringLiteral("abcdefghij").repeated(8);
    std::vector<QStringList> pages(kMaxPdfPages - 10, QStringList(150, line));
    const QByteArray pdf = makePdf(pages, {.fontSize = 4, .leading = 5});
    ASSERT_LT(pdf.size(), kMaxPdfBytes);
    const PdfTextResult result = extractPdfText(pdf);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.text.size(), kMaxPdfTextChars);
    EXPECT_TRUE(result.text.startsWith(line + u'\n' + line));
}

struct BadPdfCase {
    std::string name;
    QByteArray input;
    std::string errorContains;
};

TEST(PdfText, RefusesWhatItCannotRead) {
    const QByteArray valid = makePdf({{"Hello"}});
    QByteArray oversize = "%PDF-1.4\n";
    oversize += QByteArray(kMaxPdfBytes + 1 - oversize.size(), ' ');
    QByteArray atLimit = oversize.first(kMaxPdfBytes);
    const std::vector<BadPdfCase> cases = {
        {"empty", QByteArray(), "empty"},
        {"plain text", "Curriculum vitae\nJane Doe\n", "not a PDF"},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a PDF"},
        {"header too far in", QByteArray(2000, 'x') + valid, "not a PDF"},
        {"header only", "%PDF-1.7\n", "damaged"},
        {"truncated before the first page", valid.first(valid.indexOf("2 0 obj")), "damaged"},
        {"garbage after header", "%PDF-1.4\n" + QByteArray(5000, '\x07'), "damaged"},
        // The size check is strict: a file of exactly the limit is parsed (and found broken).
        {"at the size limit", atLimit, "damaged"},
        {"over the size limit", oversize, "larger than 12 MiB"},
        {"password-protected", makePdf({{"Secret"}}, {.locked = true}), "password"},
        {"no text (a scan)", makePdf({{}}), "no text"},
    };
    for (const BadPdfCase& c : cases) {
        const PdfTextResult result = extractPdfText(c.input);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.text.isEmpty()) << c.name;
        EXPECT_NE(result.error.toStdString().find(c.errorContains), std::string::npos)
            << c.name << ": " << result.error.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------

struct MultipartCase {
    std::string name;
    QByteArray contentType;
    QByteArray body;
    std::optional<QByteArray> expected;
    QByteArray partName = "file";
};

const QByteArray kFileHead =
    "Content-Disposition: form-data; name=\"file\"; filename=\"cv.pdf\"\r\n"
    "Content-Type: application/pdf\r\n\r\n";

TEST(MultipartFilePart, ParsesStrictly) {
    const QByteArray ct = "multipart/form-data; boundary=XyZ";
    const QByteArray simple = "--XyZ\r\n" + kFileHead + "%PDF-data\r\n--XyZ--\r\n";
    const std::vector<MultipartCase> cases = {
        {"unquoted boundary", ct, simple, "%PDF-data"},
        {"quoted boundary with specials", "multipart/form-data; boundary=\"a'(b)+_,-./:=? c\"",
         "--a'(b)+_,-./:=? c\r\n" + kFileHead + "x\r\n--a'(b)+_,-./:=? c--", "x"},
        {"quoted-pair in boundary", "multipart/form-data; boundary=\"a\\bc\"",
         "--abc\r\n" + kFileHead + "x\r\n--abc--", "x"},
        {"case and other parameters", "Multipart/Form-Data; charset=utf-8; BOUNDARY=XyZ", simple,
         "%PDF-data"},
        {"file after other fields", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCV\r\n--XyZ\r\n" +
             kFileHead +
             "PDF\r\n--XyZ\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n"
             "--XyZ--",
         "PDF"},
        {"preamble, padding and epilogue", ct,
         "This is a preamble.\r\n--XyZ \t\r\n" + kFileHead + "PDF\r\n--XyZ--\r\nepilogue", "PDF"},
        {"content keeps its own line ends and binary bytes", ct,
         "--XyZ\r\n" + kFileHead + QByteArray("a\r\nb\nc\r\0--XyZ\r\n\r\n", 17) + "\r\n--XyZ--",
         QByteArray("a\r\nb\nc\r\0--XyZ\r\n\r\n", 17)},
        {"empty file", ct, "--XyZ\r\n" + kFileHead + "\r\n--XyZ--", QByteArray("")},
        {"unquoted name, mixed-case header and parameter", ct,
         "--XyZ\r\ncontent-DISPOSITION: form-data; NAME=file\r\n\r\nok\r\n--XyZ--", "ok"},
        {"other part name asked for", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"resume\"\r\n\r\nR\r\n--XyZ--", "R",
         "resume"},
        {"only other names", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"files\"; filename=\"file\"\r\n\r\nx\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"File\"\r\n\r\ny\r\n--XyZ--",
         std::nullopt},
        {"part without headers", ct, "--XyZ\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"attachment, not form-data", ct,
         "--XyZ\r\nContent-Disposition: attachment; name=\"file\"\r\n\r\nx\r\n--XyZ--",
         std::nullopt},
        {"two files under one name", ct,
         "--XyZ\r\n" + kFileHead + "a\r\n--XyZ\r\n" + kFileHead + "b\r\n--XyZ--", std::nullopt},
        {"LF line ends", ct, QByteArray(simple).replace("\r\n", "\n"), std::nullopt},
        {"no closing delimiter", ct, "--XyZ\r\n" + kFileHead + "%PDF-data\r\n", std::nullopt},
        {"delimiter line inside the content", ct,
         "--XyZ\r\n" + kFileHead + "a\r\n--XyZabc\r\n--XyZ--", std::nullopt},
        {"headers never end", ct, "--XyZ\r\n" + kFileHead.first(40) + "\r\n--XyZ--", std::nullopt},
        {"header line without colon", ct,
         "--XyZ\r\nContent-Disposition form-data; name=\"file\"\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"unterminated quote in disposition", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"body is garbage", ct, "hello world", std::nullopt},
        {"body is empty", ct, QByteArray(), std::nullopt},
        {"not form-data", "multipart/mixed; boundary=XyZ", simple, std::nullopt},
        {"not multipart", "application/pdf", simple, std::nullopt},
        {"no boundary", "multipart/form-data", simple, std::nullopt},
        {"empty boundary", "multipart/form-data; boundary=\"\"", "--\r\n\r\n--", std::nullopt},
        {"boundary too long", "multipart/form-data; boundary=" + QByteArray(71, 'b'),
         "--" + QByteArray(71, 'b') + "\r\n" + kFileHead + "x\r\n--" + QByteArray(71, 'b') + "--",
         std::nullopt},
        {"boundary with a forbidden character", "multipart/form-data; boundary=\"a;b\"",
         "--a;b\r\n" + kFileHead + "x\r\n--a;b--", std::nullopt},
        {"unterminated quoted boundary", "multipart/form-data; boundary=\"XyZ", simple,
         std::nullopt},
        {"boundary given twice", "multipart/form-data; boundary=XyZ; boundary=Other", simple,
         std::nullopt},
    };
    for (const MultipartCase& c : cases) {
        const std::optional<QByteArray> part = multipartFilePart(c.body, c.contentType, c.partName);
        ASSERT_EQ(part.has_value(), c.expected.has_value()) << c.name;
        if (part) {
            EXPECT_EQ(*part, *c.expected) << c.name;
        }
    }
}

TEST(MultipartFilePart, StaysLinearOnHugeBodies) {
    // 100,000 small fields before the file: a parser that rescans or copies the body per part
    // takes hours on this; a linear one takes well under a second.
    const QByteArray field = "--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n-\r\n";
    QByteArray body;
    body.reserve(field.size() * 100'000 + 1000);
    for (int i = 0; i < 100'000; ++i) body += field;
    body += "--B\r\n" + kFileHead + "PDF\r\n--B--\r\n";
    QElapsedTimer timer;
    timer.start();
    const std::optional<QByteArray> part =
        multipartFilePart(body, "multipart/form-data; boundary=B");
    EXPECT_LT(timer.elapsed(), 10'000);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(*part, "PDF");
}

}  // namespace
