/*
 * Specialises the common filter frame for three reference books. Each frame supplies its title,
 * its list and record classes, its book number and its key field, and the base frame works from
 * these. Only the organisation frame replaces the insert command, so that the host can narrow the
 * choice to a tree node.
 */
#include "sprstd_filter_frames.h"
#include "form_services.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include <QAction>
#include <QGroupBox>

TFrameOrgFilter::TFrameOrgFilter(QWidget *Parent) : TFrameBaseFilter(Parent)
{
    gbSpr->setTitle(QStringLiteral("Организация"));
    // Must precede the connect: both use this frame as receiver, and with the base handler left in
    // place one click would run two choosers.
    disconnect(pmInsert, &QAction::triggered, this, nullptr);
    connect(pmInsert, &QAction::triggered, this, [this] { pmInsertClick(); });
}

const QMetaObject *TFrameOrgFilter::GetListClass() const { return &TpdOrgList::staticMetaObject; }
const QMetaObject *TFrameOrgFilter::GetPDClass() const { return &TpdOrg::staticMetaObject; }

void TFrameOrgFilter::pmInsertClick()
{
    QVariant chosen;
    // With TreeNodeID 25 the book opens in list mode 3 with 25 as its value; with 0 it opens in
    // mode 0.
    const int mode = TreeNodeID != 0 ? 3 : 0;
    const QVariant modeValue = QVariant::fromValue<qint64>(TreeNodeID);
    if (ChooseFromRefBook(QStringLiteral("id"), chosen, GetRefBookNum(), mode, modeValue, true, true, QString(), true))
        AddChosen(chosen);
}

TFramePdrFilter::TFramePdrFilter(QWidget *Parent) : TFrameBaseFilter(Parent)
{
    gbSpr->setTitle(QStringLiteral("Подразделение"));
}

const QMetaObject *TFramePdrFilter::GetListClass() const { return &TpdPdrList::staticMetaObject; }
const QMetaObject *TFramePdrFilter::GetPDClass() const { return &TpdPdr::staticMetaObject; }

TFrameMolFilter::TFrameMolFilter(QWidget *Parent) : TFrameBaseFilter(Parent)
{
    gbSpr->setTitle(QStringLiteral("МОЛы"));
}

const QMetaObject *TFrameMolFilter::GetListClass() const { return &TpdMolList::staticMetaObject; }
const QMetaObject *TFrameMolFilter::GetPDClass() const { return &TpdMol::staticMetaObject; }
