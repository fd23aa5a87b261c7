#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvex::test {

// A PDF string literal; WinAnsi bytes pass through, so Latin-1 text can be drawn.
inline QByteArray pdfString(const QString& text) {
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
inline QByteArray makePdf(const std::vector<QStringList>& pages, PdfOptions options = {}) {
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

}  // namespace tarvex::test
