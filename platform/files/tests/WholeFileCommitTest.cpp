#include "platform/files/WholeFileCommit.h"
#include "testing/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::files::commitWhole;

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
