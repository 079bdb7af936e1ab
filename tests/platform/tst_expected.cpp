// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one result type: a value or the reason why not, as std::expected has
// it, for values that can only move and for plain "done".

#include "platform/expected.h"

#include <QTest>

#include <memory>

namespace {

Result<std::unique_ptr<int>> opened(bool succeeds)
{
    if (!succeeds)
        return Unexpected(QStringLiteral("cannot open it"));
    return std::make_unique<int>(7);
}

// A reason given as a literal is a QString reason all the same.
Result<> done(bool succeeds)
{
    if (!succeeds)
        return Unexpected("refused");
    return {};
}

}  // namespace

class ExpectedTest : public QObject {
    Q_OBJECT

private slots:
    void aValueMovesOut();
    void aFailureKeepsItsReason();
    void doneOrWhyNot();
};

void ExpectedTest::aValueMovesOut()
{
    Result<std::unique_ptr<int>> result = opened(true);
    QVERIFY(result.has_value());
    QVERIFY(bool(result));
    QCOMPARE(**result, 7);
    const std::unique_ptr<int> taken = std::move(*result);
    QCOMPARE(*taken, 7);
    QCOMPARE(result.error_or(QStringLiteral("none")), QStringLiteral("none"));
}

void ExpectedTest::aFailureKeepsItsReason()
{
    const Result<std::unique_ptr<int>> result = opened(false);
    QVERIFY(!result);
    QCOMPARE(result.error(), QStringLiteral("cannot open it"));
    QCOMPARE(result.error_or(QString()), QStringLiteral("cannot open it"));
    const Result<int> number = Unexpected(QStringLiteral("no number"));
    QCOMPARE(number.value_or(-1), -1);
    QCOMPARE(Result<int>(3).value_or(-1), 3);
}

void ExpectedTest::doneOrWhyNot()
{
    QVERIFY(done(true).has_value());
    QCOMPARE(done(true).error_or(QString()), QString());
    Result<> result = done(false);
    QVERIFY(!result);
    QCOMPARE(result.error(), QStringLiteral("refused"));
    result = done(true);
    QVERIFY(result);
}

QTEST_GUILESS_MAIN(ExpectedTest)
#include "tst_expected.moc"
