#include "sys_export.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "ui_service.h"
#include <QSqlQuery>
#include <functional>
#include <memory>

namespace {
const QString S(const char *t) { return QString::fromLatin1(t); }
} // namespace

TdmSysExportFrom::TdmSysExportFrom(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSysExportFrom::staticMetaObject;
    MapProperty(c, S("TableName"), 0, 250, QString(), S("table_name"));
    MapProperty(c, S("IdFrom"), 0, 18, QString(), S("id_from"));
    MapProperty(c, S("IdTo"), 0, 18, QString(), S("id_to"));
    MapProperty(c, S("OrgKod"), 0, 250, QString(), S("org_kod"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("Num"), 0, 18, QString(), S("num"));
    MapProperty(c, S("RecType"), 0, 0, QString(), S("rec_type"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

TdmSysExportTo::TdmSysExportTo(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSysExportTo::staticMetaObject;
    MapProperty(c, S("OrgKod"), 0, 250, QString(), S("org_kod"));
    MapProperty(c, S("Num"), 0, 18, QString(), S("num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

bool ConfirmDeleteImported(TDMSession *Session, const QString &TableName, int RecType, bool Silent, TObjectID ID)
{
    const QStringList names{S("ID"), S("TABLENAME"), S("REC_TYPE")};
    const QVariantList values{ID, TableName, RecType};
    const QMetaObject *cls = &TpdSysExportFrom::staticMetaObject;
    {
        std::unique_ptr<TPDList> rows(CreateBySQLScript(&TpdSysExportFromList::staticMetaObject, Session, cls,
                                                        S("CheckIsImported"), names, values));
        if (rows->Count() == 0)
            return true;
    }
    if (!Silent) {
        UiQuestion q;
        q.text = RecType == TpdSysExportFrom::rtRefBook ? QStringLiteral("Запись используется при импорте. Удалить?")
                                                         : QStringLiteral("Документ был загружен. Удалить?");
        q.caption = QStringLiteral("Предупреждение");
        q.defaultButton = UiButton::Yes;
        if (Ui().ask(q) != UiButton::Yes)
            return false;
    }
    auto *sql = static_cast<TSQLSession *>(Session);
    std::unique_ptr<QSqlQuery, std::function<void(QSqlQuery *)>> q(sql->CreateQuery(),
                                                                  [sql](QSqlQuery *d) { sql->ReleaseQuery(d); });
    OpenSQLScript(Session, cls, S("DeleteImported"), names, values, q.get());
    return true;
}
