/*
 * Wraps a given MIME entity into a mail with openssl or gpg, and later has the same tools judge a
 * mail file. The constructor makes the certificate and the OpenPGP keys that mail() and check()
 * depend on. mail() writes the entity to the test folder, runs the tool for the seal and puts the
 * caller's headers in front of the result; check() goes the other way, from the mail file to the
 * tool's verdict. The steps hand data on through fixed file names in that folder, so a later call
 * overwrites what an earlier one left. A tool that fails in mail() fails the test at once, while
 * check() returns the failure as text.
 */
#pragma once

// Mails signed or encrypted as mail programs send them, made by the independent tools (openssl for
// S/MIME, gpg for PGP/MIME) with keys made for the test, and checked by the same tools: whether a
// signature still verifies, whether an encrypted mail still decrypts to what was encrypted.
#include "testing/ExternalProgram.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace office_testing {

enum class Seal { SmimeSigned, SmimeEncrypted, PgpSigned, PgpEncrypted };

inline const char* sealName(Seal seal)
{
    switch (seal) {
    case Seal::SmimeSigned:
        return "S/MIME signed";
    case Seal::SmimeEncrypted:
        return "S/MIME encrypted";
    case Seal::PgpSigned:
        return "PGP/MIME signed";
    case Seal::PgpEncrypted:
        return "PGP/MIME encrypted";
    }
    // Reached for a value that is none of the enumerators. The switch has no default, so a
    // compiler that warns about unhandled enumerators points here when a seal is added.
    return "?";
}

// A signed mail keeps its content readable, so a test can expect the body text; an encrypted one
// does not.
inline bool isSigned(Seal seal)
{
    return seal == Seal::SmimeSigned || seal == Seal::PgpSigned;
}

// The content a draft or a received mail carries: an HTML body with its plain alternative and a
// recording, as a MIME entity (its headers, a blank line, its body; CR LF line ends).
inline QByteArray contentWithRecording(const QByteArray& recording)
{
    // The inner multipart is closed before the outer one goes on to the recording. toBase64 adds
    // no line breaks, so a recording of 3000 bytes stands as one line of 4000 characters. The
    // entity ends in a CR LF of its own, which counts as content when it is signed.
    return "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
           "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
           "--inner\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee you at the lake.\r\n"
           "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>See you at the lake.</p></body></html>\r\n"
           "--inner--\r\n"
           "--outer\r\nContent-Type: audio/x-ms-wma; name=\"voice.wma\"\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
           "filename=\"voice.wma\"\r\n\r\n"
        + recording.toBase64() + "\r\n--outer--\r\n";
}

// Keys made for one test in a folder of its own: an S/MIME certificate with its key, and an OpenPGP
// key in a GNUPGHOME of its own, whose agent is stopped when the keys go.
class SealTools {
public:
    explicit SealTools(const QString& folder)
        : fFolder(folder)
        , fGnupgHome(folder + QStringLiteral("/gnupg"))
    {
        // mkpath also makes missing parents, so this one call creates fFolder too, where path()
        // places the working files.
        QDir().mkpath(fGnupgHome);
        // gpg warns about a home directory that others can get into, so it is limited to the
        // owner.
        QFile::setPermissions(fGnupgHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With -x509 the certificate is self-signed, which is why check() can name it as its own
        // authority. -nodes leaves the key file without a passphrase, so no later call stops to
        // ask for one.
        expectRuns({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=Anna Berg/emailAddress=anna@example.org", "-keyout", path("key.pem"), "-out",
            path("cert.pem") });
        // This primary key can sign but not encrypt; the subkey added below does the encrypting.
        expectRuns(gpg({ "--quick-gen-key", "Anna Berg <anna@example.org>", "ed25519", "sign", "never" }));
        const auto listed = testing_support::runProgram(gpg({ "--list-keys", "--with-colons" }));
        QByteArray fingerprint;
        // In gpg's colon listing the fingerprint is the tenth field of an fpr record, index 9
        // after the split. The first such record belongs to the primary key, and the isEmpty()
        // test keeps it if more follow. --quick-add-key wants this fingerprint, not a mail
        // address.
        for (const QByteArray& line : QByteArray::fromStdString(listed.out).split('\n'))
            if (line.startsWith("fpr:") && fingerprint.isEmpty())
                fingerprint = line.split(':').value(9);
        expectRuns(gpg({ "--quick-add-key", fingerprint.toStdString(), "cv25519", "encr", "never" }));
    }
    ~SealTools()
    {
        // The agent that gpg starts runs on in the background after each call. Naming the home
        // directory limits the stop to this test's agent and leaves the user's own alone.
        testing_support::runProgram({ "gpgconf", "--homedir", fGnupgHome.toStdString(), "--kill", "all" });
    }
    // A copy would share the folder, and its destructor would stop the agent while the other
    // object still needs it.
    SealTools(const SealTools&) = delete;
    SealTools& operator=(const SealTools&) = delete;

    // A mail of the message headers given (CR LF line ends, no Content-Type) whose content is
    // entity, signed or encrypted as seal says.
    QByteArray mail(Seal seal, const QByteArray& headers, const QByteArray& entity)
    {
        write("entity.txt", entity);
        switch (seal) {
        case Seal::SmimeSigned:
            expectRuns({ "openssl", "smime", "-sign", "-crlfeol", "-in", path("entity.txt"), "-signer",
                path("cert.pem"), "-inkey", path("key.pem"), "-out", path("sealed.txt") });
            // openssl begins its output with MIME headers of its own, so that output continues the
            // caller's header block. The headers given must therefore end in CR LF and not in a
            // blank line.
            return headers + read("sealed.txt");
        case Seal::SmimeEncrypted:
            // The trailing certificate is the recipient's. It is the test's own, so check() can
            // decrypt with key.pem.
            expectRuns({ "openssl", "smime", "-encrypt", "-aes256", "-crlfeol", "-in", path("entity.txt"),
                "-out", path("sealed.txt"), path("cert.pem") });
            return headers + read("sealed.txt");
        case Seal::PgpSigned:
            // The digest has to agree with micalg=pgp-sha256 in the header written below; change
            // both together.
            expectRuns(gpg({ "--armor", "--digest-algo", "SHA256", "--detach-sign", "-o", path("sig.asc"),
                path("entity.txt") }));
            // The CR LF put after entity belongs to the delimiter, so the signed part is byte for
            // byte what gpg read from entity.txt, its own last line end included.
            return headers + "MIME-Version: 1.0\r\n"
                + "Content-Type: multipart/signed; micalg=pgp-sha256;\r\n"
                  " protocol=\"application/pgp-signature\"; boundary=\"sealed\"\r\n\r\n"
                  "This is an OpenPGP/MIME signed message (RFC 4880 and 3156)\r\n--sealed\r\n"
                + entity
                + "\r\n--sealed\r\nContent-Type: application/pgp-signature; name=\"signature.asc\"\r\n"
                  "Content-Description: OpenPGP digital signature\r\n"
                  "Content-Disposition: attachment; filename=\"signature.asc\"\r\n\r\n"
                + crlf(read("sig.asc")) + "\r\n--sealed--\r\n";
        case Seal::PgpEncrypted:
            // --trust-model always skips the question how far the key is trusted, which nobody
            // could answer under --batch. The recipient is picked by the mail address in the key's
            // user ID.
            expectRuns(gpg({ "--armor", "--trust-model", "always", "-r", "anna@example.org", "-o",
                path("enc.asc"), "--encrypt", path("entity.txt") }));
            // PGP/MIME wants two parts in this order: the version note, then the armored data.
            // check() relies on the order and takes the second.
            return headers + "MIME-Version: 1.0\r\n"
                + "Content-Type: multipart/encrypted;\r\n"
                  " protocol=\"application/pgp-encrypted\"; boundary=\"sealed\"\r\n\r\n"
                  "This is an OpenPGP/MIME encrypted message (RFC 4880 and 3156)\r\n--sealed\r\n"
                  "Content-Type: application/pgp-encrypted\r\nContent-Description: PGP/MIME version "
                  "identification\r\n\r\nVersion: 1\r\n\r\n--sealed\r\n"
                  "Content-Type: application/octet-stream; name=\"encrypted.asc\"\r\n"
                  "Content-Description: OpenPGP encrypted message\r\n"
                  "Content-Disposition: inline; filename=\"encrypted.asc\"\r\n\r\n"
                + crlf(read("enc.asc")) + "\r\n--sealed--\r\n";
        }
        return {};
    }

    // Empty when the mail file's signature verifies (signed) or it decrypts to entity (encrypted);
    // else what went wrong, in the tool's words.
    std::string check(Seal seal, const QString& mailFile, const QByteArray& entity)
    {
        // entity is compared for the encrypted seals alone; for the signed ones the tool's exit
        // code decides.
        switch (seal) {
        case Seal::SmimeSigned:
            return failure({ "openssl", "smime", "-verify", "-in", mailFile.toStdString(), "-CAfile",
                path("cert.pem"), "-out", path("verified.txt") });
        case Seal::SmimeEncrypted:
            if (const std::string failed
                = failure({ "openssl", "smime", "-decrypt", "-in", mailFile.toStdString(), "-recip",
                    path("cert.pem"), "-inkey", path("key.pem"), "-out", path("opened.txt") });
                !failed.empty())
                return failed;
            // A clean exit shows that something was decrypted; the comparison shows that it is the
            // content put in.
            return read("opened.txt") == entity ? std::string() : "decrypts to other content";
        case Seal::PgpSigned: {
            const std::vector<QByteArray> parts = topLevelParts(readFile(mailFile));
            if (parts.size() != 2)
                return "not a multipart/signed of two parts";
            // The signed part is written with its MIME headers, because the signature covers them
            // as well. Of the signature part gpg needs the armored body without the headers.
            write("signed.txt", parts[0]);
            write("signature.asc", bodyOf(parts[1]));
            return failure(gpg({ "--verify", path("signature.asc"), path("signed.txt") }));
        }
        case Seal::PgpEncrypted: {
            const std::vector<QByteArray> parts = topLevelParts(readFile(mailFile));
            if (parts.size() != 2)
                return "not a multipart/encrypted of two parts";
            write("encrypted.asc", bodyOf(parts[1]));
            if (const std::string failed
                = failure(gpg({ "-o", path("opened.txt"), "--decrypt", path("encrypted.asc") }));
                !failed.empty())
                return failed;
            return read("opened.txt") == entity ? std::string() : "decrypts to other content";
        }
        }
        return "?";
    }

    // A file that cannot be opened reads as empty. In check() that shows up as a wrong number of
    // parts or as other content.
    static QByteArray readFile(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    std::string path(const char* name) const
    {
        return (fFolder + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }
    QByteArray read(const char* name) const { return readFile(QString::fromStdString(path(name))); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile out(QString::fromStdString(path(name)));
        // ASSERT_TRUE needs a function returning void, and it leaves write() alone: the failure is
        // recorded and the caller goes on.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    std::vector<std::string> gpg(std::vector<std::string> args) const
    {
        // --homedir keeps the user's own keyring out of the test. --batch and the loopback mode
        // keep gpg from asking on a terminal or in a window, and --yes lets it overwrite files
        // from an earlier call, such as sig.asc or opened.txt.
        std::vector<std::string> all { "gpg", "--homedir", fGnupgHome.toStdString(), "--batch", "--yes",
            "--pinentry-mode", "loopback", "--passphrase", "" };
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static void expectRuns(const std::vector<std::string>& args)
    {
        const auto run = testing_support::runProgram(args, std::chrono::seconds(60));
        // args needs at least two entries, as the message names the first two.
        EXPECT_EQ(run.exitCode, 0) << args[0] << " " << args[1] << ": " << run.err;
    }
    static std::string failure(const std::vector<std::string>& args)
    {
        const auto run = testing_support::runProgram(args, std::chrono::seconds(60));
        // The text begins with the program's name, so a tool that fails without a word still gives
        // a non-empty result and is not taken for success.
        return run.exitCode == 0 ? std::string() : args[0] + ": " + run.err;
    }
    static QByteArray crlf(QByteArray text)
    {
        // Going through bare LF first keeps an existing CR LF from becoming CR CR LF. "a\r\nb\n"
        // turns into "a\nb\n", then "a\r\nb\r\n", and comes back as "a\r\nb": the last line end is
        // dropped because the delimiter that follows brings its own.
        text.replace("\r\n", "\n");
        text.replace("\n", "\r\n");
        return text.endsWith("\r\n") ? text.chopped(2) : text;
    }
    // The parts of the top-level multipart as they stand between its delimiters (the line end in
    // front of each delimiter belongs to the delimiter), as RFC 3156 has them signed.
    static std::vector<QByteArray> topLevelParts(const QByteArray& mail)
    {
        const qsizetype headerEnd = mail.indexOf("\r\n\r\n");
        const QByteArray headers = mail.left(headerEnd);
        const qsizetype named = headers.indexOf("boundary=\"");
        if (headerEnd < 0 || named < 0)
            return {};
        // Skips the ten characters of boundary=" to reach the value, which runs to the next quote.
        // A boundary without quotes is not found and gives no parts.
        const qsizetype from = named + 10;
        const QByteArray delimiter = "\r\n--" + headers.mid(from, headers.indexOf('"', from) - from);
        std::vector<QByteArray> parts;
        // The search starts at the header block's last line end, so a delimiter directly after the
        // blank line is found together with the CR LF in front of it.
        qsizetype at = mail.indexOf(delimiter, headerEnd);
        while (at >= 0) {
            const qsizetype start = mail.indexOf("\r\n", at + delimiter.size());
            // Two dashes after the boundary mark the closing delimiter, which opens no further
            // part.
            if (mail.mid(at + delimiter.size(), 2) == "--" || start < 0)
                break;
            const qsizetype next = mail.indexOf(delimiter, start);
            // A part with no delimiter after it is left out, so a mail cut short yields too few
            // parts and check() says so.
            if (next < 0)
                break;
            // With a delimiter of 10 bytes found at 100, its line ends at 110 and the part starts
            // at 112. If the next delimiter is at 150, the length is 150 - 110 - 2 = 38, which is
            // bytes 112 to 149.
            parts.push_back(mail.mid(start + 2, next - start - 2));
            at = next;
        }
        return parts;
    }
    static QByteArray bodyOf(const QByteArray& part)
    {
        const qsizetype blank = part.indexOf("\r\n\r\n");
        // Skips the four bytes of the blank line. A part without one gives an empty body, not its
        // headers.
        return blank < 0 ? QByteArray() : part.mid(blank + 4);
    }

    QString fFolder;
    QString fGnupgHome;
};

} // namespace office_testing
