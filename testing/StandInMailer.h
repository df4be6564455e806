#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace testing_support {

// A mail program that xdg-email hands its mailto address to, standing in for the user's: a small
// sh script that appends the address it gets (one line each) to a record file and ends with the
// exit value the test chose. install() names it in MAILER, which xdg-email runs instead of the
// desktop's mail program.
class StandInMailer {
public:
    // One hand-over as the mail program got it: the values of the mailto address decoded.
    struct Mail {
        QString subject;
        QString body;
        QStringList attachments;
    };

    explicit StandInMailer(const QString& folder, int exitCode = 0)
        : fScript(folder + QStringLiteral("/stand-in-mailer"))
        , fRecord(folder + QStringLiteral("/stand-in-mailer.record"))
    {
        QDir().mkpath(folder);
        QFile::remove(fRecord);
        QFile script(fScript);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the stand-in mail program");
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(fRecord) + "'\nexit "
            + QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void install() const { qputenv("MAILER", QFile::encodeName(fScript)); }
    static void uninstall() { qunsetenv("MAILER"); }

    // The mailto addresses received so far, in order.
    QStringList addresses() const
    {
        QFile file(fRecord);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A mailto address taken apart; line breaks in the text come back as "\n".
    static Mail decode(const QString& address)
    {
        Mail mail;
        const int query = address.indexOf(QLatin1Char('?'));
        if (query < 0)
            return mail;
        for (const QString& pair : address.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(QLatin1Char('='));
            const QString name = pair.left(eq);
            QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1());
            value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (name == QLatin1String("subject"))
                mail.subject = value;
            else if (name == QLatin1String("body"))
                mail.body = value;
            else if (name == QLatin1String("attach"))
                mail.attachments << value;
        }
        return mail;
    }

    // The last hand-over; nothing when none came.
    std::optional<Mail> lastMail() const
    {
        const QStringList all = addresses();
        if (all.isEmpty())
            return std::nullopt;
        return decode(all.last());
    }

private:
    QString fScript;
    QString fRecord;
};

// PATH for the life of the object: a test takes xdg-email away with a PATH that does not hold it.
class ScopedPath {
public:
    explicit ScopedPath(const QByteArray& value)
        : fOld(qgetenv("PATH"))
    {
        qputenv("PATH", value);
    }
    ~ScopedPath() { qputenv("PATH", fOld); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    QByteArray fOld;
};

} // namespace testing_support
