#pragma once

// Mails as another mail program writes them, for tests to put into a mailbox.
#include "testing/ExternalProgram.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

namespace office_testing {

// Base64 in lines of 76 characters, as mail programs write it.
inline QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < text.size(); at += 76)
        lines += text.mid(at, 76) + "\r\n";
    return lines;
}

inline QByteArray attachmentPart(const char* type, const QByteArray& name, const QByteArray& content)
{
    return "--outer\r\nContent-Type: " + QByteArray(type) + "; name=\"" + name
        + "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name
        + "\"\r\n\r\n" + base64Lines(content);
}

// A received mail as another program wrote it: a plain and an HTML body (quoted-printable) and the
// attachments given, in that order.
inline QByteArray receivedMail(
    const std::vector<std::pair<QByteArray, QByteArray>>& attachments, bool unsent = false)
{
    QByteArray mail = "From: Anna Berg <anna@example.org>\r\nTo: Ben Cole <ben@example.org>\r\n"
                      "Cc: Cleo Dahl <cleo@example.org>\r\nSubject: Holiday =?utf-8?q?pl=C3=A4ne?=\r\n"
                      "Message-ID: <m1@example.org>\r\nMIME-Version: 1.0\r\n";
    if (unsent)
        mail += "X-Unsent: 1\r\n";
    mail += "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
            "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
            "--inner\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
            "quoted-printable\r\n\r\n"
            "See you at the l=C3=A4ke & bring <snacks>.\r\n"
            "--inner\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
            "quoted-printable\r\n\r\n"
            "<html><head></head><BODY class=3Dx><p>See you at the l=C3=A4ke</p></BODY></html>\r\n"
            "--inner--\r\n";
    for (const auto& [name, content] : attachments)
        mail += attachmentPart(name.endsWith(".jpg") ? "image/jpeg"
                : name.endsWith(".png")              ? "image/png"
                                                     : "audio/x-ms-wma",
            name, content);
    return mail + "--outer--\r\n";
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Bytes no encoding leaves alone by chance, the same for the same seed.
inline QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// The parts of a mail as ripmime decodes them on its own, by file name: the attachments under
// their names, the bodies as textfile0, textfile1, ... in order.
inline std::map<QString, QByteArray> ripped(const QString& mail, const QString& into)
{
    QDir().mkpath(into);
    const auto run
        = testing_support::runProgram({ "ripmime", "-i", mail.toStdString(), "-d", into.toStdString() });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(into).entryList(QDir::Files)) {
        QFile file(into + QLatin1Char('/') + name);
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

} // namespace office_testing
