#include "platform/files/WholeFileCommit.h"
#include "testing/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::files::commitWhole;
using platform::files::saveWhole;

const QByteArray kOldContent(50, 'o');

QString freshTarget()
{
    const QString path = QDir::temp().filePath(QStringLiteral("target.bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kOldContent);
    return path;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct WriteCase {
    const char* name;
    std::function<void(QSaveFile&)> write;
};

// Writes that a file-size limit of 200 bytes cuts off: a small buffered one (whose failure shows
// only at the flush) and an image writer that ignores short writes.
const WriteCase kCutWrites[] = {
    { "buffered", [](QSaveFile& f) { f.write(QByteArray(1000, 'x')); } },
    { "image",
        [](QSaveFile& f) {
            QImage image(300, 300, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(&f, "BMP");
        } },
};

TEST(WholeFileCommitTest, ACutWriteKeepsTheTargetAsItWas)
{
    for (const WriteCase& c : kCutWrites) {
        SCOPED_TRACE(c.name);
        const QString target = freshTarget();
        {
            testing_support::FileSizeLimit limit(200);
            QSaveFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            c.write(file);
            QString reason;
            EXPECT_FALSE(commitWhole(file, &reason));
            EXPECT_FALSE(reason.isEmpty());
        }
        EXPECT_EQ(contentOf(target), kOldContent);
        EXPECT_EQ(QDir::temp().entryList(QDir::Files), QStringList { QStringLiteral("target.bin") })
            << "the temporary file is removed";
    }
}

// A save that the disk cuts off says why in the system's words, whether the bytes went through
// the buffer or straight to the disk in one block the disk took only part of; the target stays.
TEST(WholeFileCommitTest, ACutSaveGivesTheSystemsReason)
{
    const int sizes[] = { 1000, 100000 };
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const QString target = freshTarget();
        QString reason;
        {
            testing_support::FileSizeLimit limit(200);
            QSaveFile file(target);
            EXPECT_FALSE(saveWhole(file, QByteArray(size, 'x'), &reason));
        }
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(contentOf(target), kOldContent);
        EXPECT_EQ(QDir::temp().entryList(QDir::Files), QStringList { QStringLiteral("target.bin") })
            << "the temporary file is removed";
    }
    const QString target = freshTarget();
    QSaveFile file(target);
    QString reason;
    EXPECT_TRUE(saveWhole(file, QByteArray(100000, 'n'), &reason)) << reason.toStdString();
    EXPECT_EQ(contentOf(target), QByteArray(100000, 'n'));
}

TEST(WholeFileCommitTest, AWholeWriteReplacesTheTarget)
{
    const QString target = freshTarget();
    QSaveFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'n'));
    EXPECT_TRUE(commitWhole(file));
    EXPECT_EQ(contentOf(target), QByteArray(100000, 'n'));
}

} // namespace
