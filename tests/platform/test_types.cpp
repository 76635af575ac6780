/*
 * Exercises the platform helpers without a database: dates kept as day numbers, rounding and
 * tolerant comparison, single-byte text encodings, file lookup that ignores letter case, and the
 * replaceable user interface. The path test works on a real file in a temporary folder. The
 * interface test depends on scope, because a ScriptedUi stands behind Ui() while it lives.
 */
#include "codepage.h"
#include "fw_types.h"
#include "path_resolver.h"
#include "ui_service.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DateTime, DelphiDayNumbers)
{
    EXPECT_EQ(dt::fromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(dt::fromDate(QDate(2000, 1, 1)), 36526.0);
    // The fraction is the time of day: 0.75 of 24 hours is 18:00, and toDate drops it.
    EXPECT_EQ(dt::toDate(36526.75), QDate(2000, 1, 1));
    EXPECT_EQ(dt::toDateTime(36526.75).time(), QTime(18, 0));
    // Day 0 is a real date (30.12.1899) but prints as empty text, so zero serves as "no date".
    EXPECT_EQ(dt::dateToStr(0), QString());
    EXPECT_EQ(dt::dateToStr(dt::encodeDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
    // 31 January plus a month has no 31 February; the day is cut to the month's last, the 29th in
    // leap year 2024.
    EXPECT_EQ(dt::incMonth(dt::encodeDate(2024, 1, 31), 1), dt::encodeDate(2024, 2, 29));
    // The stamp clock agrees with the local clock.
    EXPECT_NEAR(dt::now(), dt::fromDateTime(QDateTime::currentDateTime()), 2.0 / 86400);

    struct Case { const char *text; bool ok; double value; };
    const Case cases[] = {
        {"05.03.2026", true, dt::encodeDate(2026, 3, 5)},
        {"5.3.26", true, dt::encodeDate(2026, 3, 5)},
        {"31.02.2026", false, 0},
        {"01.01.2026 12:00", true, dt::encodeDate(2026, 1, 1) + 0.5},
        {"abc", false, 0},
    };
    for (const auto &c : cases) {
        double v = -1;
        EXPECT_EQ(dt::tryStrToDate(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(Rounding, HalfAwayFromZeroAndSixDecimalCompare)
{
    // As a double 1.005 lies slightly below its decimal value, so plain scaling by 100 and
    // rounding would give 1.00.
    EXPECT_DOUBLE_EQ(roundTo(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(roundTo(-1.005, 2), -1.01);
    EXPECT_DOUBLE_EQ(roundTo(2.5, 0), 3.0);
    EXPECT_TRUE(sameFloat(0.1 + 0.2, 0.3));
    // A difference of 1e-7 counts as equal, one of 1e-6 does not.
    EXPECT_TRUE(sameFloat(1.0000001, 1.0));
    EXPECT_FALSE(sameFloat(1.000001, 1.0));
}

TEST(CodePage, Win1251AndCp866)
{
    const QString text = QStringLiteral("Счёт №5");
    const QByteArray b = toWin1251(text);
    EXPECT_EQ(b.size(), text.size());
    EXPECT_EQ(quint8(b[0]), 0xD1);
    EXPECT_EQ(fromWin1251(b), text);
    EXPECT_EQ(fromCp866(toCp866(QStringLiteral("Привет"))), QStringLiteral("Привет"));
    EXPECT_EQ(upperWin1251(QStringLiteral("sql\\орг\\ё")), QStringLiteral("SQL\\ОРГ\\Ё"));
}

TEST(PathResolver, MatchesComponentsWithoutLetterCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sql/org"));
    QFile f(dir.filePath(QStringLiteral("sql/org/List.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("SQL\\ORG\\list.sql")), f.fileName());
    // A missing file keeps the rest of the name as given, under the found folders.
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("SQL\\Org\\New.sql")), dir.filePath(QStringLiteral("sql/org/New.sql")));
}

TEST(UiService, ScriptedAnswersAndRecords)
{
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::No);
        EXPECT_FALSE(AskYesNo(QStringLiteral("Удалить?")));
        EXPECT_TRUE(AskYesNo(QStringLiteral("Ещё?"))); // default Yes when the queue is empty
        ShowMessage(QStringLiteral("Готово"));
        EXPECT_EQ(ui.questions(), (QStringList{QStringLiteral("Удалить?"), QStringLiteral("Ещё?")}));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Готово")});
        EXPECT_EQ(&Ui(), &ui);
    }
    // With the scripted object gone, Ui() falls back to the console one; the cast gives null for
    // another type.
    EXPECT_NE(dynamic_cast<ConsoleUi *>(&Ui()), nullptr);
}
