// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of C handles: each value it takes is closed exactly once, by
// whoever holds it last, unless it was released. A kind that records what it
// closes stands in for a C library.

#include "platform/handle.h"

#include <QTest>

#include <functional>

namespace {

QList<int> closed;        // every value closed, in order
bool closeAnswer = true;  // what each close reports

struct RecordingTraits {
    using Type = int;
    static Type invalidValue() noexcept { return -1; }
    static bool close(Type value) noexcept
    {
        closed.append(value);
        return closeAnswer;
    }
};
using Recorded = UniqueHandle<RecordingTraits>;

struct Thing {
    int value = 0;
};
int thingsFreed = 0;
void freeThing(Thing* thing)
{
    ++thingsFreed;
    delete thing;
}

}  // namespace

using Steps = std::function<void()>;

class HandleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void closesOnce_data();
    void closesOnce();
    void closeReports_data();
    void closeReports();
    void pointerKind();
};

void HandleTest::init()
{
    closed.clear();
    closeAnswer = true;
}

void HandleTest::closesOnce_data()
{
    QTest::addColumn<Steps>("steps");  // run in a scope of their own: every handle ends with them
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("nothing held") << Steps([] { QVERIFY(!Recorded()); }) << QList<int>{};
    QTest::newRow("held until the end") << Steps([] { QVERIFY(Recorded(1).isValid()); }) << QList<int>{1};
    QTest::newRow("moved into a new handle") << Steps([] {
        Recorded from(1);
        const Recorded to(std::move(from));
        QVERIFY(!from.isValid());
        QCOMPARE(to.get(), 1);
    }) << QList<int>{1};
    QTest::newRow("moved over a held one") << Steps([] {
        Recorded from(1);
        Recorded to(2);
        to = std::move(from);
        QVERIFY(!from.isValid());
        QCOMPARE(closed, QList<int>{2});
    }) << QList<int>{2, 1};
    QTest::newRow("moved onto itself") << Steps([] {
        Recorded handle(1);
        Recorded& same = handle;
        handle = std::move(same);
        QCOMPARE(handle.get(), 1);
    }) << QList<int>{1};
    QTest::newRow("reset to another") << Steps([] {
        Recorded handle(1);
        handle.reset(2);
        QCOMPARE(closed, QList<int>{1});
    }) << QList<int>{1, 2};
    QTest::newRow("reset to nothing") << Steps([] {
        Recorded handle(1);
        handle.reset();
        QVERIFY(!handle);
    }) << QList<int>{1};
    QTest::newRow("released") << Steps([] {
        Recorded handle(1);
        QCOMPARE(handle.release(), 1);
        QVERIFY(!handle);
    }) << QList<int>{};
    QTest::newRow("closed early") << Steps([] {
        Recorded handle(1);
        QVERIFY(handle.close());
        QVERIFY(!handle);
    }) << QList<int>{1};
}

void HandleTest::closesOnce()
{
    QFETCH(Steps, steps);
    QFETCH(QList<int>, expected);
    steps();
    QCOMPARE(closed, expected);
}

void HandleTest::closeReports_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("answer");  // the kind's own
    QTest::addColumn<bool>("reported");
    QTest::newRow("closed") << true << true << true;
    QTest::newRow("close failed") << true << false << false;
    QTest::newRow("nothing to close") << false << false << true;
}

void HandleTest::closeReports()
{
    QFETCH(bool, held);
    QFETCH(bool, answer);
    QFETCH(bool, reported);
    closeAnswer = answer;
    Recorded handle(held ? 1 : -1);
    QCOMPARE(handle.close(), reported);
    QCOMPARE(handle.close(), true);  // the second has nothing left to close
    QCOMPARE(closed.size(), held ? 1 : 0);
}

void HandleTest::pointerKind()
{
    thingsFreed = 0;
    {
        const UniqueHandle<PointerTraits<Thing, freeThing>> thing(new Thing{7});
        QCOMPARE(thing->value, 7);
        QCOMPARE((*thing).value, 7);
    }
    QCOMPARE(thingsFreed, 1);
}

QTEST_GUILESS_MAIN(HandleTest)
#include "tst_handle.moc"
