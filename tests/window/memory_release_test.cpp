// Memory that a large text held goes back to the system once it is freed:
// glibc keeps freed small blocks below a block still in use, so an emptied
// box would otherwise keep every page its text ever took.
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <unistd.h>

#include "box/memory_release.h"

namespace {

constexpr std::size_t kBlockBytes = 1000;
constexpr std::size_t kBlocks = 200'000;  // about 200 MB

// The process's resident memory in bytes, from /proc.
qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Fills the heap with small blocks and frees all but the last, which keeps
// the freed ones from being given back at once; returns the one kept.
std::unique_ptr<char[]> FreedBelowOneKept() {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<char[]>(kBlockBytes));
        blocks.back()[kBlockBytes / 2] = 1;
    }
    return std::move(blocks.back());
}

}  // namespace

class MemoryReleaseTest : public QObject {
    Q_OBJECT

private slots:
    void freedPagesGoBack();
    void freedPagesGoBackSoon();
};

void MemoryReleaseTest::freedPagesGoBack() {
    ReleaseFreedMemory();
    const qint64 before = ResidentBytes();
    const std::unique_ptr<char[]> kept = FreedBelowOneKept();
    const qint64 held = ResidentBytes();
    // The freed blocks still count: the test shows nothing unless they do.
    QVERIFY2(held - before > qint64{kBlocks * kBlockBytes / 2}, qPrintable(QString::number(held - before)));
    ReleaseFreedMemory();
    QVERIFY2(ResidentBytes() - before < qint64{kBlocks * kBlockBytes / 4},
             qPrintable(QString::number(ResidentBytes() - before)));
}

void MemoryReleaseTest::freedPagesGoBackSoon() {
    ReleaseFreedMemory();
    const qint64 before = ResidentBytes();
    const std::unique_ptr<char[]> kept = FreedBelowOneKept();
    QVERIFY(ResidentBytes() - before > qint64{kBlocks * kBlockBytes / 2});
    ReleaseFreedMemorySoon();
    QTRY_VERIFY_WITH_TIMEOUT(ResidentBytes() - before < qint64{kBlocks * kBlockBytes / 4}, 10000);
}

// Skipped (exit code 77) where the freed pages would not stay with the
// process anyway, or its resident memory can't be read.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    std::printf("SKIP: freed pages stay with the process only with glibc's allocator\n");
    return 77;
#endif
    if (ResidentBytes() < 0) {
        std::printf("SKIP: no /proc/self/statm\n");
        return 77;
    }
    MemoryReleaseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "memory_release_test.moc"
