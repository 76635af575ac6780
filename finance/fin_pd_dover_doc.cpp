/*
 * Fills in a power of attorney or a business trip from the employee chosen for it. The values are
 * copied into the document's own fields, so a later change to the person does not reach it.
 */
#include "fin_pd_dover_doc.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"

const QMetaObject *TpdFinDoverLine::GetDocClass() const { return &TpdFinDoverDoc::staticMetaObject; }

const QMetaObject *TpdFinDoverDoc::GetLineClass() const { return &TpdFinDoverLine::staticMetaObject; }

void TpdFinDoverDoc::SetMolId(qint64 Value)
{
    if (!SetLinkedID(m_molId, m_mol.Ptr(), Value) || !IsIdle())
        return;
    TpdPeople *p = Mol()->People();
    SetPasportNum(p->Passport());
    SetPasportSerie(p->DocType());
    SetPasportDatVyd(p->DocDat());
    SetPasportVydan(p->DocIssue());
}

void TpdFinKomandirovkaDoc::SetMolId(qint64 Value)
{
    if (!SetLinkedID(m_molId, m_mol.Ptr(), Value) || !IsIdle())
        return;
    TpdEmployes *e = Mol();
    TpdPeople *p = e->People();
    // Gives text like "Паспорт №123456, выдан ОВД 05.03.2010": type, number, issuer, date.
    SetInfoDoc(p->DocType() + QStringLiteral(" №") + p->Passport() + QStringLiteral(", выдан ") + p->DocIssue() +
               QLatin1Char(' ') + dt::dateToStr(p->DocDat()));
    SetPdrId(e->PdrID());
}
