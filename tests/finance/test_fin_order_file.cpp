// The service order's text file on Firebird: its bytes (the system's code
// page, CR LF after every line), the client's contact person, and a name
// that reaches no file outside the configured orders folder.
#include "fin_ent_fixture.h"
#include "fin_settings.h"
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Checks the text a service order writes to disk byte by byte, and which file names it accepts.
// Each test gets its own temporary directory, set on the session as the orders folder, so that
// setting is the state shared by the fixture and the orders. A test takes an order from example(),
// passes the file name through SetFolder, calls WriteOrderFile and inspects the outcome with
// read() or errorOf(). The text can also be had from OrderFileBytes with no file involved.
class OrderFile : public finfx::EntTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the folder is set on its session. If the directory is
        // invalid, the assertion ends SetUp and googletest skips the test body.
        EntTest::SetUp();
        ASSERT_TRUE(orders.isValid());
        SetFinEntOrdersFolder(session, orders.path());
    }
    void TearDown() override
    {
        // Cleared before the base is torn down, so the setting does not outlive the directory it
        // points to.
        SetFinEntOrdersFolder(session, QString());
        EntTest::TearDown();
    }

    // The order of the example: number 15 planned for 01.03.2024 10:00 with two works.
    std::unique_ptr<TpdFinEntOrder> example(TObjectID Org)
    {
        std::unique_ptr<TpdFinEntOrder> o = order(Org, day(1), pdrA);
        const TObjectID type = workType(0);
        orderLine(o->GetID(), work(type, QStringLiteral("A")), 1, QStringLiteral("i1"));
        orderLine(o->GetID(), work(type, QStringLiteral("B")), 1, QStringLiteral("i2"));
        o->SetDatPlan(day(1));
        o->SetPlanTime(QStringLiteral("10:00"));
        o->SetClientName(QStringLiteral("Иванов"));
        o->SetClientPhone(QStringLiteral("123"));
        o->SetRem(QStringLiteral("x"));
        o->SetPSumOpl(100);
        o->SetPSumPaid(40);
        return o;
    }

    QByteArray read(const QString &Name)
    {
        QFile f(QDir(orders.path()).filePath(Name));
        // The placeholder keeps a file that cannot be opened distinct from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir orders;
};

TEST_F(OrderFile, TheBytesOfTheExampleReplaceAnEarlierFile)
{
    std::unique_ptr<TpdFinEntOrder> o = example(0);
    o->SetFolder(QStringLiteral("order15.txt"));
    {
        // 400 bytes exceed the order's text, so a write that did not truncate would leave a tail
        // of z. The block closes the file before the order writes to it.
        QFile earlier(QDir(orders.path()).filePath(QStringLiteral("order15.txt")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(400, 'z'));
    }
    o->WriteOrderFile();
    // With organisation 0 the order's own client name and phone fill the third and fourth lines.
    // The last line is 100 to pay less 40 paid, 60.
    const QByteArray expected = QByteArray("15\r\n01.03.2024 : 10:00\r\n") +
                                QByteArray("\xC8\xE2\xE0\xED\xEE\xE2") /* Иванов */ +
                                "\r\n123\r\nx\r\nA          i1\r\nB          i2\r\n" +
                                QByteArray("\xC4\xEE\xEB\xE3") /* Долг */ + " 60\r\n";
    EXPECT_EQ(read(QStringLiteral("order15.txt")), expected);
}

TEST_F(OrderFile, AClientOrganisationIsNamedByItsContactPerson)
{
    TpdPeople person(session);
    person.SetName(QStringLiteral("Петров"));
    person.SetTelephone(QStringLiteral("555-12"));
    person.Save();
    std::unique_ptr<TpdFinEntOrder> o = example(buyer);
    o->SetEmployesID(person.GetID());
    QStringDecoder cp1251("windows-1251");
    const QString text = cp1251(o->OrderFileBytes());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(2), QStringLiteral("Петров"));
    EXPECT_EQ(lines.at(3), QStringLiteral("555-12"));
}

TEST_F(OrderFile, ANameReachesNoFileOutsideTheOrdersFolder)
{
    std::unique_ptr<TpdFinEntOrder> o = example(0);
    for (const char *name : {"../escape.txt", "sub/x.txt", "a\\b.txt", "C:x.txt", ".."}) {
        o->SetFolder(QString::fromUtf8(name));
        // The name is refused as a whole rather than trimmed to its last part, and the message
        // quotes it unchanged.
        EXPECT_EQ(errorOf([&] { o->WriteOrderFile(); }),
                  QStringLiteral("Имя файла заказа \"") + QString::fromUtf8(name) + QStringLiteral("\" не должно содержать пути."));
    }
    EXPECT_FALSE(QFile::exists(QDir(orders.path()).filePath(QStringLiteral("../escape.txt"))));
    EXPECT_TRUE(QDir(orders.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // Without a name nothing is written; without the folder, or with one that
    // cannot be written, the user is told.
    o->SetFolder(QString());
    EXPECT_EQ(errorOf([&] { o->WriteOrderFile(); }), QString());
    EXPECT_TRUE(QDir(orders.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    o->SetFolder(QStringLiteral("order.txt"));
    SetFinEntOrdersFolder(session, QString());
    EXPECT_EQ(errorOf([&] { o->WriteOrderFile(); }), QStringLiteral("Не задана папка файлов заказов."));
    // This folder is never created, so opening the file fails. Only the start of the message is
    // compared, which leaves the text after the path free.
    const QString missing = QDir(orders.path()).filePath(QStringLiteral("missing"));
    SetFinEntOrdersFolder(session, missing);
    EXPECT_TRUE(errorOf([&] { o->WriteOrderFile(); })
                    .startsWith(QStringLiteral("Не удалось записать файл заказа ") +
                                QDir::toNativeSeparators(QDir(missing).filePath(QStringLiteral("order.txt")))));
}

} // namespace
