/*
 * Tells the framework which persistent class goes with which list class, SQL mapper and caption.
 * Most books pass through the book template; those that lack a mapper or a list here are
 * registered step by step. A new book needs its line here and the header of its mapper above.
 */
#include "sprstd_register_books.h"
#include "fw_sql_object.h"
#include "sprstd_dm_object_parent.h"
#include "sprstd_dm_sql_banks.h"
#include "sprstd_dm_sql_building.h"
#include "sprstd_dm_sql_ediz.h"
#include "sprstd_dm_sql_employes.h"
#include "sprstd_dm_sql_sequences.h"
#include "sprstd_dm_sql_small_books.h"
#include "sprstd_dm_sql_veltra_message.h"
#include "sprstd_pd_veltra_info.h"
#include "sprstd_dm_sql_pdr.h"

namespace {
// Registers one complete book: PD with its caption, the list class L for creation by the
// framework, and DM as the mapper of PD. The template arguments are in the order object, mapper,
// list, and swapping the last two would register the wrong class in each role.
template <class PD, class DM, class L> void book(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<L>();
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

void registerSprstdBooks()
{
    // Registered without a mapper, so only the class and its list are made known.
    RegisterPDClass<TpdObjectParented>(QString());
    RegisterFactory<TpdObjectParentedList>();
    // An empty caption registers the class without a title of its own.
    book<TpdObjectParent, TdmObjectParent, TpdObjectParentList>(QString());
    book<TpdPdr, TSQLpdPdr, TpdPdrList>(QStringLiteral("Подразделение"));
    book<TpdPost, TSQLpdPost, TpdPostList>(QStringLiteral("Должности"));
    book<TpdPeople, TdmPeople, TpdPeopleList>(QStringLiteral("Физические лица"));
    book<TpdEmployes, TSQLpdEmployes, TpdEmployesList>(QStringLiteral("Сотрудник"));
    book<TpdMol, TSQLpdMol, TpdMolList>(QStringLiteral("Мол"));
    book<TpdBanks, TSQLpdBanks, TpdBanksList>(QStringLiteral("Банки"));
    book<TpdOrgBankAcc, TdmOrgBankAcc, TpdOrgBankAccList>(QStringLiteral("Банковские счета организации"));
    book<TpdBankAccCorr, TdmBankAccCorr, TpdBankAccCorrList>(QString());
    book<TpdEDIZ, TSQLEDIZ, TpdEDIZList>(QStringLiteral("Единицы измерения"));
    book<TpdEDIZRecalc, TSQLEDIZRecalc, TpdEDIZRecalcList>(QStringLiteral("Конвертор единиц измерения"));
    book<TpdBuilding, TdmBuilding, TpdBuildingList>(QStringLiteral("Здание"));
    book<TpdCurrier, TdmCurrier, TpdCurrierList>(QStringLiteral("Перевозчик"));
    book<TpdTypeDostavka, TdmTypeDostavka, TpdTypeDostavkaList>(QStringLiteral("Тип доставки"));
    book<TpdObjectPriobretenia, TdmObjectPriobretenia, TpdObjectPriobreteniaList>(QStringLiteral("Цель приобретения"));
    book<TpdOwnerAuto, TdmOwnerAuto, TpdOwnerAutoList>(QStringLiteral("Владелец транспорта"));
    book<TpdCourseTypeTask, TdmCourseTypeTask, TpdCourseTypeTaskList>(QString());
    book<TpdSequences, TdmSequences, TpdSequencesList>(QStringLiteral("Нумератор"));
    book<TpdVeltraMessage, TdmVeltraMessage, TpdVeltraMessageList>(QStringLiteral("Сообщения"));
    book<TpdVeltraMessageRecipient, TdmVeltraMessageRecipient, TpdVeltraMessageRecipientList>(
        QStringLiteral("Сообщения для пользователя"));
    // Has a mapper but no list class, so the book template, which requires all three, cannot be
    // used.
    RegisterPDClass<TpdUserMessage>(QStringLiteral("Сообщения пользователю"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdUserMessage, TdmUserMessage>();
    // Its entries are computed in memory by CreateByPDClass, so there is a list but no mapper to
    // register.
    RegisterPDClass<TpdVeltraInfo>(QStringLiteral("Велтра3-описание пд-объектов"));
    RegisterFactory<TpdVeltraInfoList>();
    book<TpdEmployesSalaryFrez, TdmEmployesSalaryFrez, TpdEmployesSalaryFrezList>(QStringLiteral("Нерабочие дни"));
}
