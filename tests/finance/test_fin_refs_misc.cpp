// Small books of the finance model on Firebird: the posting accounts with
// the dimensions of their five analytic positions in the chart's own row,
// the goods book whose average-cost flag stays uniform inside a group, and
// the discount types and foundations.
#include "fin_fixture.h"
#include "fin_pd_discount_type.h"
#include "fin_pd_services.h"
#include "fin_pd_tmc.h"
#include "fin_pd_wire.h"
#include "sys_functions.h"
#include "sys_user_group.h"

namespace {

using finfx::FinanceTest;

// Checks small reference books by writing rows through their model classes and reading them back
// with raw SQL or as freshly loaded objects. The helpers return the IDs that later rows name as
// parent, so parents are built before children. The average-cost flag is the text T or F; the
// rights of the logged-in user decide how far a change of it on a group reaches, and
// administrator() switches those rights.
class FinRefsMisc : public FinanceTest
{
protected:
    // A node without a parent serves as a dimension; one with a parent is a value of that
    // dimension.
    TObjectID dimension(const QString &Kod, TObjectID Parent = 0)
    {
        TpdWireNsi n(session);
        n.SetKod(Kod);
        n.SetName(QStringLiteral("Измерение ") + Kod);
        n.SetParentId(Parent);
        n.Save();
        return n.GetID();
    }
    TObjectID goods(const QString &Num, TObjectID Parent, bool Group, const QString &Flag = QStringLiteral("F"))
    {
        TpdTmc t(session);
        t.SetNum(Num);
        t.SetName(QStringLiteral("ТМЦ ") + Num);
        t.SetTypeZap(Group ? 1 : 0);
        // The flag is set before the parent, and moving a good under a group replaces it by the
        // group's flag. For a good the Flag argument therefore decides at the root alone.
        t.SetAverageCost(Flag);
        t.SetParentId(Parent);
        t.Save();
        return t.GetID();
    }
    QString flags()
    {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), QStringLiteral("select num, average_cost from tmc order by num"), nullptr, nullptr);
        QStringList out;
        // The loop tests isValid() before the first next(), so it relies on ExecSQL leaving the
        // query on its first row; calling next() up front would lose that row.
        for (; q->isValid(); q->next())
            out << q->value(0).toString() + QLatin1Char('=') + q->value(1).toString();
        // release() gives up the pointer as it is handed to the session, so the unique_ptr does
        // not delete it as well.
        session->ReleaseQuery(q.release());
        return out.join(QLatin1Char(' '));
    }
    std::unique_ptr<TpdTmc> stored(TObjectID ID)
    {
        session->ClearCache();
        return std::unique_ptr<TpdTmc>(TPDObject::CreateById<TpdTmc>(session, ID));
    }
    // Ann in or out of ADMINISTRATORS, logged in afresh.
    void administrator(bool On)
    {
        TpdUserGroup admins(session), ann(session);
        admins.LoadByKodValue(SysGroups::Administrators);
        ann.LoadByKodValue(QStringLiteral("Ann"));
        std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::Empty(session));
        if (On)
            members->AddMember(&admins, &ann, true);
        else
            members->RemoveMember(&admins, &ann, true);
        // The membership is committed before login(), which takes it up: the test asks
        // IsAdministrator() after that.
        session->Commit();
        login();
    }
};

TEST_F(FinRefsMisc, APostingAccountKeepsItsFiveDimensionsInTheChartsRow)
{
    const TObjectID orgs = dimension(QStringLiteral("ORG")), goodsDim = dimension(QStringLiteral("TMC"));
    const TObjectID value = dimension(QStringLiteral("B1"), orgs);
    TpdWireBalanceArticle a(session);
    a.SetKod(QStringLiteral("62"));
    a.SetName(QStringLiteral("Расчёты с покупателями"));
    a.SetKRDebetAcc(QStringLiteral("91.1"));
    a.SetAn1ID(orgs);
    a.SetAn2ID(goodsDim);
    // Position 5 repeats the dimension of position 1, while 3 and 4 stay empty, so the row covers
    // repeated and missing positions alike.
    a.SetAn5ID(orgs);
    a.Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article")).toInt(), 1);
    // The empty third position needs coalesce, since joining a null with || makes the whole text
    // null. In the expected text %1 stands twice, for positions 1 and 5.
    EXPECT_EQ(valueOf(QStringLiteral("select kod || '/' || account_kr_debet || '/' || an1_id || '/' || an2_id || '/' || "
                                     "coalesce(an3_id, 0) || '/' || an5_id from fin_balance_article"))
                  .toString(),
              QStringLiteral("62/91.1/%1/%2/0/%1").arg(orgs).arg(goodsDim));

    // The chart's own list constructors give posting accounts.
    std::unique_ptr<TpdBalanceArticleList> l(
        TpdBalanceArticleList::CreateNotInIds(session, &TpdWireBalanceArticle::staticMetaObject, {}));
    ASSERT_EQ(l->Count(), 1);
    // The cast gives null for a plain chart article, so this proves that the list built the class
    // named by the meta-object.
    auto *back = qobject_cast<TpdWireBalanceArticle *>(l->Items(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->An1()->Kod(), QStringLiteral("ORG"));
    EXPECT_EQ(back->An2()->Name(), QStringLiteral("Измерение TMC"));
    EXPECT_EQ(back->An3()->GetID(), 0) << "an empty position reads as an empty node";
    EXPECT_EQ(back->An5ID(), orgs);

    // A value sits under its dimension; the link mark follows the link at once.
    std::unique_ptr<TpdWireNsi> v(TPDObject::CreateById<TpdWireNsi>(session, value));
    EXPECT_EQ(v->Parent()->Kod(), QStringLiteral("ORG"));
    EXPECT_EQ(v->IsLinked(), 0);
    v->SetLinkID(goodsDim);
    EXPECT_EQ(v->IsLinked(), 1);
    v->SetNotActive(1);
    v->Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select link_id || '/' || cast(not_active as integer) from wire_nsi where wire_nsi_id = %1").arg(value))
                  .toString(),
              QStringLiteral("%1/1").arg(goodsDim));
}

TEST_F(FinRefsMisc, OnlyAnAdministratorPassesAGroupsAverageCostToEveryItemBelowIt)
{
    // Two nested groups with an item apiece and an item directly in G make five rows below it. E
    // is a group without members, S a lone item.
    const TObjectID group = goods(QStringLiteral("G"), 0, true);
    const TObjectID sub1 = goods(QStringLiteral("G.1"), group, true), sub2 = goods(QStringLiteral("G.2"), group, true);
    goods(QStringLiteral("G.1.a"), sub1, false);
    goods(QStringLiteral("G.2.a"), sub2, false);
    goods(QStringLiteral("G.b"), group, false);
    const TObjectID empty = goods(QStringLiteral("E"), 0, true);
    const TObjectID single = goods(QStringLiteral("S"), 0, false);
    session->Commit();

    EXPECT_FALSE(stored(single)->CanCascadeAverageCost());
    EXPECT_TRUE(stored(empty)->CanCascadeAverageCost());
    std::unique_ptr<TpdTmc> g = stored(group);
    EXPECT_FALSE(g->CanCascadeAverageCost());
    g->SetAverageCost(QStringLiteral("T"));
    g->Save();
    EXPECT_EQ(flags(), QStringLiteral("E=F G=T G.1=F G.1.a=F G.2=F G.2.a=F G.b=F S=F")) << "the group alone";
    // Sets the flags back to F past the model, so that the second half starts level. The object g
    // still holds T, which is why it is read anew below.
    exec(QStringLiteral("update tmc set average_cost = 'F'"));

    administrator(true);
    // The destructor takes Ann out of the group even when an ASSERT leaves the test early.
    struct Demote
    {
        std::function<void()> undo;
        ~Demote() { undo(); }
    } demote{[this] { administrator(false); }};
    ASSERT_TRUE(IsAdministrator());
    g = stored(group);
    EXPECT_TRUE(g->CanCascadeAverageCost());
    // The setter itself saves the members; g->Save() is not called. The prefix 'G.' with its dot
    // leaves out G, so the five T stand for G.1, G.1.a, G.2, G.2.a and G.b.
    g->SetAverageCost(QStringLiteral("T"));
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select list(average_cost) from tmc where num starting with 'G.'")).toString(),
              QStringLiteral("T,T,T,T,T"))
        << "the members are saved at once, nested groups passing it on";
}

TEST_F(FinRefsMisc, AMovedGoodTakesItsGroupsFlagAndIsFoundByItsNumberExactly)
{
    const TObjectID plain = goods(QStringLiteral("GF"), 0, true, QStringLiteral("F"));
    const TObjectID average = goods(QStringLiteral("GT"), 0, true, QStringLiteral("T"));
    const TObjectID item = goods(QStringLiteral("Ab-1"), 0, false, QStringLiteral("T"));
    session->Commit();
    std::unique_ptr<TpdTmc> t = stored(item);
    t->SetParentId(plain);
    EXPECT_EQ(t->AverageCost(), QStringLiteral("F"));
    t->SetParentId(average);
    EXPECT_EQ(t->AverageCost(), QStringLiteral("T"));
    // T is set by hand against the group's F, so the move to the root would show if it reset the
    // flag.
    t->SetParentId(plain);
    t->SetAverageCost(QStringLiteral("T"));
    t->SetParentId(0);
    EXPECT_EQ(t->AverageCost(), QStringLiteral("T")) << "the root has no flag to give";
    t->Save();

    struct Case
    {
        const char *num;
        bool found;
    };
    // Case counts, and quotes inside a number are compared as part of its text, so the last entry
    // matches no row.
    for (const Case &c : {Case{"Ab-1", true}, Case{"ab-1", false}, Case{"AB-1", false}, Case{"Ab-1' or '1'='1", false}}) {
        TpdTmc found(session);
        EXPECT_EQ(found.LoadByKodValue(QString::fromUtf8(c.num)), c.found) << c.num;
        EXPECT_EQ(found.GetID(), c.found ? item : 0) << c.num;
    }
}

TEST_F(FinRefsMisc, DiscountTypesAndFoundationsKeepWhatTheyAreGiven)
{
    struct Case
    {
        int kind;
        const char *name;
        bool group;
    };
    TpdOrgTree tree(session);
    tree.SetName(QStringLiteral("Оптовики"));
    tree.Save();
    for (const Case &c : {Case{0, "", false}, Case{1, "Клиентам", true}, Case{4, "Наценка", false}}) {
        SCOPED_TRACE(c.kind);
        TpdFinDiscountType t(session);
        t.SetKod(QStringLiteral("D%1").arg(c.kind));
        t.SetDescription(QStringLiteral("Скидка"));
        t.SetDiscountTypeIndex(c.kind);
        t.SetPercent(2.5);
        t.SetPSum(10000);
        t.SetOrgTreeId(c.group ? tree.GetID() : 0);
        t.Save();
        session->ClearCache();
        std::unique_ptr<TpdFinDiscountType> back(TPDObject::CreateById<TpdFinDiscountType>(session, t.GetID()));
        EXPECT_EQ(back->DiscountType()->Name(), QString::fromUtf8(c.name));
        EXPECT_EQ(back->DiscountTypeIndex(), c.kind);
        EXPECT_DOUBLE_EQ(back->Percent(), 2.5);
        EXPECT_DOUBLE_EQ(back->PSum(), 10000);
        EXPECT_EQ(back->OrgTreeId(), c.group ? tree.GetID() : 0);
        EXPECT_EQ(back->OrgTree()->Name(), c.group ? QStringLiteral("Оптовики") : QString());
    }
    // Choosing the kind by its name stores its index.
    TpdFinDiscountType t(session);
    // The name is set on the kind object, yet the owner's index follows it.
    t.DiscountType()->SetName(QStringLiteral("На тираж"));
    EXPECT_EQ(t.DiscountTypeIndex(), 3);

    TpdFinFoundation f(session);
    // 499 Cyrillic letters and a dot make 500 characters, or 999 bytes in UTF-8. The dot at the
    // end would be missing if the text were cut.
    const QString text = QString(499, QChar(0x0416)) + QLatin1Char('.');
    f.SetName(text);
    f.Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select name from fin_foundation where fin_foundation_id = %1").arg(f.GetID())).toString(),
              text);
}

} // namespace
