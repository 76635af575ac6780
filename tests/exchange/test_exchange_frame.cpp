// What the exchange procedures share: the address test, the service's error
// answers and the procedures registered by name.
#include "flow_exchange_procs.h"
#include "reports_register.h"
#include "soap_service_fake.h"
#include "web_peer.h"
#include <gtest/gtest.h>

namespace {

// A web address on this machine answering every request with Status.
struct StatusPeer
{
    // Status is captured by value because the handler runs after the constructor has returned.
    explicit StatusPeer(int Status)
        : peer([Status](QTcpSocket &S) {
              using flowfx::LocalPeer;
              // The request is read up to its blank line and dropped; only then is the answer
              // sent.
              for (QByteArray l = LocalPeer::readLine(S); !l.isEmpty() && l != "\r\n"; l = LocalPeer::readLine(S)) {
              }
              // Location leads to port 1, which the test below expects to be closed. A redirect
              // therefore counts as reachable by its own status, not by what it leads to.
              LocalPeer::send(S, "HTTP/1.1 " + QByteArray::number(Status) +
                                     " X\r\nLocation: http://127.0.0.1:1/\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
          })
    {
    }
    flowfx::LocalPeer peer;
};

} // namespace

TEST(ExchangeFrame, AnAddressAnsweringWith2xxOr3xxIsReachableWithOrWithoutItsScheme)
{
    const struct
    {
        int Status;
        bool Reachable;
    } cases[] = {{200, true}, {204, true}, {302, true}, {301, true}, {404, false}, {500, false}};
    for (const auto &c : cases) {
        StatusPeer p(c.Status);
        // The address is built without a scheme, so both spellings can be tried against the same
        // peer.
        const QString hostPort = QStringLiteral("127.0.0.1:%1/x").arg(p.peer.port());
        EXPECT_EQ(IsUrlReachable(QStringLiteral("http://") + hostPort, 5), c.Reachable) << c.Status;
        EXPECT_EQ(IsUrlReachable(hostPort, 5), c.Reachable) << "without the scheme, " << c.Status;
    }
    // With no server there is no status at all, and the result is still false rather than an
    // exception.
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("http://127.0.0.1:1/closed"), 2));
}

TEST(ExchangeFrame, AnAnswerIsAnErrorOnlyWhenItsRootIsError)
{
    const QString coded = QStringLiteral("<error><message text=\"Нет доступа\" code=\"5\"/></error>");
    EXPECT_TRUE(IsServiceErrorAnswer(coded));
    EXPECT_EQ(GetServiceErrorText(coded), QStringLiteral("Нет доступа"));
    EXPECT_EQ(GetServiceErrorCode(coded), 5);
    // Without a text attribute the whole answer serves as the error text, and a code that is not a
    // number, here "x", reads as 0.
    const QString noText = QStringLiteral("<error><message code=\"x\"/></error>");
    EXPECT_EQ(GetServiceErrorText(noText), noText);
    EXPECT_EQ(GetServiceErrorCode(noText), 0);
    // The word "error" inside another root does not count, nor does plain text that begins with
    // it.
    EXPECT_FALSE(IsServiceErrorAnswer(QStringLiteral("<file><note>no error here</note></file>")));
    EXPECT_FALSE(IsServiceErrorAnswer(QStringLiteral("error: plain text")));
    EXPECT_EQ(GetServiceErrorText(QStringLiteral("error: plain text")), QStringLiteral("error: plain text"));
    // Passing without an exception is recorded as a failure. The exception must carry the
    // service's own text, not the XML around it.
    try {
        CheckServiceAnswer(coded);
        ADD_FAILURE() << "an error answer passed";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет доступа"));
    }
}

TEST(ExchangeFrame, TheSixteenProceduresAreRegisteredInTheJobDialogsOrder)
{
    registerReportsModule();
    // Positions matter here: SendXml has index 3, and the lookup at the end compares with first +
    // 3. The number 16 in the checks must follow the length of this list.
    const char *const order[] = {"LoadObjectFromXml", "LoadObjectFromXmlProc", "GetCountObjectFromXml", "SendXml",
                                 "RunDocExport", "RunCurrencyRatesImportDailyWorkDat",
                                 "RunCurrencyRatesImportDailySystemDat", "RunCurrencyRatesImportMonthly", "RunBatchFile",
                                 "RunScriptUpdate", "RunCurrencyImport", "CreateXMLFileFromWeb", "SendHtml",
                                 "GetWebMessages", "GetSprStdNsi", "ChangeDateWork"};
    const TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    // The factory may hold other entries before these, so the block is found by its first name; -1
    // means it was not found.
    int first = -1;
    for (int i = 0; i < f->Count() && first < 0; ++i)
        if (f->Names(i) == QLatin1String(order[0]))
            first = i;
    ASSERT_GE(first, 0);
    // Keeps the loop within the factory: if first is 4, entries 4 to 19 are read and Count() must
    // be at least 20. Both checks are ASSERTs because indexing follows them.
    ASSERT_LE(first + 16, f->Count());
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(f->Names(first + k), QLatin1String(order[k]));
        EXPECT_EQ(f->Items(first + k)->Revision, QStringLiteral("$Revision:1.21$"));
        EXPECT_FALSE(f->Items(first + k)->Caption.isEmpty());
    }
    // Found by name whatever the letter case.
    EXPECT_EQ(f->FindItem(QStringLiteral("sendxml")), f->Items(first + 3));
}
