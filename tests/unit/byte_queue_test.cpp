#include "app/audio/byte_queue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tarvex;

namespace {

QByteArray pattern(int size, char first) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 97);
    return bytes;
}

}  // namespace

TEST(ByteQueue, PopYieldsNothingUntilEnoughIsQueuedAndThenKeepsTheRest) {
    ByteQueue queue;
    const QByteArray first = pattern(10000, 'a');
    const QByteArray second = pattern(20000, 'A');
    queue.append(first);
    EXPECT_FALSE(queue.pop(24000));
    EXPECT_EQ(queue.queuedCount(), 10000);

    queue.append(second);
    const auto chunk = queue.pop(24000);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(*chunk, first + second.left(14000));
    EXPECT_EQ(queue.queuedCount(), 6000);
    EXPECT_FALSE(queue.pop(24000));

    const auto rest = queue.pop(6000);
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, second.mid(14000));
    EXPECT_EQ(queue.queuedCount(), 0);
}

TEST(ByteQueue, SizesBelowOneAndEmptyBlocksChangeNothing) {
    ByteQueue queue;
    queue.append(QByteArray());
    EXPECT_EQ(queue.queuedCount(), 0);
    EXPECT_FALSE(queue.pop(1));

    queue.append("abc");
    EXPECT_FALSE(queue.pop(0));
    EXPECT_FALSE(queue.pop(-3));
    queue.append(QByteArray());
    EXPECT_EQ(queue.queuedCount(), 3);
    EXPECT_EQ(queue.pop(3), QByteArray("abc"));
}

TEST(ByteQueue, ClearDropsEverythingIncludingAPartlyTakenBlock) {
    ByteQueue queue;
    queue.append("0123456789");
    ASSERT_EQ(queue.pop(4), QByteArray("0123"));
    queue.clear();
    EXPECT_EQ(queue.queuedCount(), 0);
    EXPECT_FALSE(queue.pop(1));
    queue.append("xy");
    EXPECT_EQ(queue.pop(2), QByteArray("xy")) << "no byte of the cleared block may come back";
}

TEST(ByteQueue, ChunksAndQueuedBytesAreIndependentOfTheirSources) {
    ByteQueue queue;
    QByteArray block("abcdefgh");
    queue.append(block);
    block[0] = 'X';  // the sender reuses its buffer
    auto whole = queue.pop(8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, QByteArray("abcdefgh"));

    // A chunk that was a whole block stays as it was while the queue goes on.
    QByteArray exact("12345678");
    queue.append(exact);
    queue.append("tail");
    const auto chunk = queue.pop(8);
    ASSERT_TRUE(chunk);
    queue.append("more");
    EXPECT_EQ(queue.pop(8), QByteArray("tailmore"));
    EXPECT_EQ(*chunk, QByteArray("12345678"));
}

// Arbitrary block and chunk sizes against a plain string model.
TEST(ByteQueue, MatchesAContiguousBufferForAnyMixOfAppendsAndPops) {
    std::mt19937 random(20240611);
    ByteQueue queue;
    std::string model;
    char next = 0;
    for (int step = 0; step < 4000; ++step) {
        if (random() % 2) {
            const int size = static_cast<int>(random() % 700);
            QByteArray block(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i) block[i] = next++;
            queue.append(block);
            model.append(block.constData(), static_cast<size_t>(size));
        } else {
            const qint64 n = static_cast<qint64>(random() % 900) - 5;
            const auto chunk = queue.pop(n);
            if (n < 1 || static_cast<qint64>(model.size()) < n) {
                ASSERT_FALSE(chunk) << "step " << step;
            } else {
                ASSERT_TRUE(chunk) << "step " << step;
                ASSERT_EQ(chunk->toStdString(), model.substr(0, static_cast<size_t>(n)))
                    << "step " << step;
                model.erase(0, static_cast<size_t>(n));
            }
        }
        ASSERT_EQ(queue.queuedCount(), static_cast<qint64>(model.size())) << "step " << step;
    }
}
