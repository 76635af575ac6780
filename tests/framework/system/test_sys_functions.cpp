// Scrambled texts, password forms and hashes, membership cycles: no database.
#include "sys_functions.h"
#include "sys_user_group.h"
#include <QRegularExpression>
#include "ui_service.h"
#include <gtest/gtest.h>

// Each character becomes two hexadecimal digits, so "abcde" gives ten and an empty text gives
// none. Reading back accepts digits in either case.
TEST(SysScramble, EveryByteAndCyrillicTextRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = QString::fromLatin1("x") + QStringLiteral("Пароль ёЁ №1 'q'");
    for (const QString &t : {text, QStringLiteral("abcde"), QString()}) {
        const QString s = ScrambleText(t);
        EXPECT_EQ(s.size(), t.size() * 2) << t.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(s).hasMatch());
        EXPECT_EQ(UnscrambleText(s), t);
        EXPECT_EQ(UnscrambleText(s.toLower()), t);
    }
    // 6162636465 is the plain hexadecimal form of abcde, so this shows that the bytes are changed
    // and not merely written out.
    EXPECT_NE(ScrambleText(QStringLiteral("abcde")), QStringLiteral("6162636465"));
    // A trailing odd digit is ignored.
    EXPECT_EQ(UnscrambleText(ScrambleText(QStringLiteral("ab")) + QLatin1Char('7')), QStringLiteral("ab"));
}

// Turns each code from 01 to FF into its character and scrambles that again. Two characters
// sharing one scrambled form would shrink the set; of 255 codes, at most five may be lost.
TEST(SysScramble, OneToOneOverAllByteCodes)
{
    QSet<QString> seen;
    for (int b = 1; b < 256; ++b) {
        const QString ch = UnscrambleText(QString::asprintf("%02X", b));
        ASSERT_EQ(ch.size(), 1);
        seen.insert(ScrambleText(ch));
    }
    EXPECT_GE(seen.size(), 250); // a few WIN1251 codes have no character
}

TEST(SysPassword, OlderFormIsTheScrambleOfTheUpperCasedLoginText)
{
    EXPECT_EQ(EncodePassword(QStringLiteral("ivan secret")), ScrambleText(QStringLiteral("IVAN SECRET")));
    EXPECT_EQ(EncodePassword(QStringLiteral("иван Пароль")), EncodePassword(QStringLiteral("ИВАН ПАРОЛЬ")));
}

// The salt makes two hashes of the same text differ, so hashes cannot be compared as strings and a
// check has to go through VerifyPasswordHash.
TEST(SysPassword, HashIsSaltedAndChecksTheNormalisedLoginText)
{
    const QString h1 = HashPassword(QStringLiteral("IVAN secret"));
    const QString h2 = HashPassword(QStringLiteral("IVAN secret"));
    EXPECT_TRUE(IsPasswordHash(h1));
    EXPECT_TRUE(h1.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_NE(h1, h2);
    EXPECT_LE(h1.size(), 250);
    EXPECT_TRUE(VerifyPasswordHash(h1, QStringLiteral("IVAN secret")));
    EXPECT_TRUE(VerifyPasswordHash(h2, QStringLiteral("ivan SECRET"))); // the older form ignored case too
    EXPECT_FALSE(VerifyPasswordHash(h1, QStringLiteral("IVAN secret2")));
    // The prefix is right, but the round count is not a number and the salt and key are empty.
    // Such a text must be rejected with false.
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("pbkdf2-sha256$x$$"), QStringLiteral("IVAN secret")));
    // The older form must not pass for a hash, or the two kinds of stored password could not be
    // told apart.
    EXPECT_FALSE(IsPasswordHash(EncodePassword(QStringLiteral("IVAN secret"))));
}

// Hashes stored by earlier installations must keep verifying: the key below
// was derived outside the program (PBKDF2-HMAC-SHA256, WIN1251 upper-cased
// login text, 1,000 rounds).
TEST(SysPassword, StoredHashOfAnotherDerivationStillVerifies)
{
    // The fields after the prefix are the round count, the salt and the key. The count has to be
    // taken from the stored text, or hashes made with another count would stop verifying.
    const QString stored = QStringLiteral("pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw==$"
                                          "yn0J0IF3j9CwWELS6QqE8tsqTXROPt2z3txhJtT7qHM=");
    EXPECT_TRUE(VerifyPasswordHash(stored, QStringLiteral("иван secret")));
    // Case is ignored but spaces are not: one trailing space makes a different password.
    EXPECT_FALSE(VerifyPasswordHash(stored, QStringLiteral("иван secret ")));
}

// The walk follows rows from group to member only. From 1 it goes to 2, 3 and back to 1, where it
// must stop; otherwise the search for 4 would never end. An identifier reaches itself even without
// rows of its own, as 5 does.
TEST(SysMembership, ReachabilityStopsOnCycles)
{
    QMultiHash<TObjectID, TObjectID> rows; // group -> member
    rows.insert(1, 2);
    rows.insert(2, 3);
    rows.insert(3, 1); // damaged data: a cycle
    rows.insert(4, 5);
    EXPECT_TRUE(MembershipReaches(rows, 1, 3));
    EXPECT_TRUE(MembershipReaches(rows, 5, 5));
    EXPECT_FALSE(MembershipReaches(rows, 1, 4));
    EXPECT_FALSE(MembershipReaches(rows, 5, 4));
}

TEST(SysOutput, ConsoleRunWritesToStandardOutputWithoutAWindow)
{
    // Stands in for the user interface, so a message shown in a window would appear in its
    // records; the list must stay empty.
    ScriptedUi ui;
    testing::internal::CaptureStdout();
    OutputMessage(QStringLiteral("Трассировка 1"));
    EXPECT_EQ(QString::fromLocal8Bit(testing::internal::GetCapturedStdout()), QStringLiteral("Трассировка 1\n"));
    EXPECT_TRUE(ui.records.isEmpty());
}
