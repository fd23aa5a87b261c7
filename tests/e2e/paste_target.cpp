// A plain foreign X client for the paste test: an editor that writes its text
// to the file named on the command line whenever the text changes.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("paste-target"));
    editor.resize(400, 200);
    editor.move(40, 40);
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] {
        QSaveFile f(out);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(editor.toPlainText().toUtf8());
        f.commit();
    });
    editor.show();
    editor.activateWindow();
    return app.exec();
}
