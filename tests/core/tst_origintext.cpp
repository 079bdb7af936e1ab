// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An origin as the user types it: what is taken and what is refused.

#include "core/origintext.h"

#include <QTest>

// Table-driven check of the parser that turns typed text into an origin. Each row of the data slot
// gives a text, whether it must be taken and the number expected; Qt Test then runs the slot of
// the same base name once per row. A refusal is an empty std::optional, so 0 stays a real origin.
class OriginText : public QObject {
    Q_OBJECT

private slots:
    void originFromText_data();
    void originFromText();
};

void OriginText::originFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("origin");
    QTest::newRow("positive") << "123" << true << 123;
    QTest::newRow("negative") << "-45" << true << -45;
    QTest::newRow("zero centres") << "0" << true << 0;
    QTest::newRow("leading zeros") << "0040" << true << 40;
    QTest::newRow("top of the range") << "32767" << true << 32767;
    // The range is symmetric: -32768 is refused although a 16-bit integer could hold it.
    QTest::newRow("bottom of the range") << "-32767" << true << -32767;
    QTest::newRow("above the range") << "32768" << false << 0;
    QTest::newRow("below the range") << "-32768" << false << 0;
    QTest::newRow("beyond an integer") << "99999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("a minus alone") << "-" << false << 0;
    QTest::newRow("not a number") << "abc" << false << 0;
    QTest::newRow("digits then letters") << "40two" << false << 0;
    QTest::newRow("leading space") << " 12" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("space inside") << "1 2" << false << 0;
    QTest::newRow("plus sign") << "+5" << false << 0;
    QTest::newRow("full-width digits") << "１２" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
}

void OriginText::originFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(int, origin);
    // The leading :: picks the free function; the bare name would find this slot itself.
    const std::optional<int> value = ::originFromText(text);
    QCOMPARE(value.has_value(), taken);
    // Refused rows hold no value to dereference, so their origin column is only a filler.
    if (taken)
        QCOMPARE(*value, origin);
}

QTEST_GUILESS_MAIN(OriginText)
#include "tst_origintext.moc"
