#include "common/ErrorHandler.h"
#include "swfviewer/TfoSwfPeek.h"

#include <QApplication>
#include <QMessageBox>

// SwfPeek: shows one Flash movie, a file or a web address, in a window of the size given:
//   SwfPeek <path or address> [width] [height] [encoding]
int main(int argc, char* argv[])
{
    // The path arrives as the bytes it was given; the window decodes them as the fourth
    // argument says.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    QApplication app(argc, argv);
    tellora::ErrorHandler::instance().setErrorListener([](const QString& msg, int level) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("SwfPeek"), msg);
    });
    tellora::TfoSwfPeek window(arguments);
    window.show();
    return app.exec();
}
